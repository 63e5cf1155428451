# The gallery, rendered through this build's module by tessellum-render (under
# Wine for the DLL), with a page that shows each formula's name, label and
# description as the module's catalogue gives them.
#   gallery       800x600 pictures and index.html in <build>/gallery
#   docs-gallery  320x240 copies in docs/gallery of the source tree, for the README
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TESSELLUM_GALLERY_DIR ${CMAKE_BINARY_DIR}/gallery)
set(TESSELLUM_GALLERY_VIEWS ${CMAKE_CURRENT_LIST_DIR}/views.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TESSELLUM_GALLERY_VIEWS})

# Pictures are written with relative names from their folder, as the page's
# commands name them.
function(tessellum_render_gallery target folder size)
  file(STRINGS ${TESSELLUM_GALLERY_VIEWS} lines REGEX "^[^#]")
  set(pictures)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^ ]+) +([0-9]+) +([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +(.*)$" fields "${line}")
    if(NOT fields)
      message(FATAL_ERROR "views.txt: cannot read the line '${line}'")
    endif()
    set(file ${CMAKE_MATCH_1})
    set(arguments --formula ${CMAKE_MATCH_2})
    foreach(option IN ITEMS "--centre;3" "--width;4" "--iterations;5" "--speed;6")
      list(GET option 0 name)
      list(GET option 1 field)
      if(NOT CMAKE_MATCH_${field} STREQUAL "-")
        list(APPEND arguments ${name} ${CMAKE_MATCH_${field}})
      endif()
    endforeach()
    list(APPEND arguments --size ${size} --quiet --output ${file})
    add_custom_command(
      OUTPUT ${folder}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tessellum-render> ${arguments}
      WORKING_DIRECTORY ${folder}
      DEPENDS tessellum-render Tessellum ${TESSELLUM_GALLERY_VIEWS}
      COMMENT "Rendering ${file} (${size})"
      VERBATIM)
    list(APPEND pictures ${folder}/${file})
  endforeach()
  set(${target}_PICTURES ${pictures} PARENT_SCOPE)
endfunction()

tessellum_render_gallery(gallery ${TESSELLUM_GALLERY_DIR} 800x600)
# The release zip's page beside it, outside the gallery's folder: it shows no
# commands, since the zip holds no tools.
set(TESSELLUM_PACKAGE_GALLERY_PAGE ${CMAKE_BINARY_DIR}/gallery-package/index.html)
add_custom_command(
  OUTPUT ${TESSELLUM_GALLERY_DIR}/index.html ${TESSELLUM_GALLERY_DIR}/catalogue.json ${TESSELLUM_PACKAGE_GALLERY_PAGE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gallery_page.py
          --views ${TESSELLUM_GALLERY_VIEWS} --folder ${TESSELLUM_GALLERY_DIR} --size 800x600
          --maker "${TESSELLUM_MAKER_NAME}" --maker-url ${TESSELLUM_MAKER_URL}
          --package-page ${TESSELLUM_PACKAGE_GALLERY_PAGE}
          -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tessellum-info> --json ${TESSELLUM_MODULE_FILE}
  WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS tessellum-info Tessellum ${gallery_PICTURES} ${CMAKE_SOURCE_DIR}/scripts/gallery_page.py
  COMMENT "Writing the gallery page"
  VERBATIM)
add_custom_target(gallery DEPENDS ${gallery_PICTURES} ${TESSELLUM_GALLERY_DIR}/index.html)

tessellum_render_gallery(docs_gallery ${CMAKE_SOURCE_DIR}/docs/gallery 320x240)
add_custom_target(docs-gallery DEPENDS ${docs_gallery_PICTURES})
