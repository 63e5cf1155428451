# Checks that the native module exports exactly the eight functions of the
# contract and nothing else: run as cmake -DNM=... -DMODULE=... -P this file.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+ T [^\n]+" functions "${symbols}")
set(names)
foreach(line IN LISTS functions)
  string(REGEX REPLACE ".* T " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected CalcPointFloat Constructor Destructor GetEquationLabel GetFractalDescription GetFractalName
             GetReflectType GetSettings)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports [${names}], expected [${expected}]")
endif()
