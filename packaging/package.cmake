# package-win32: Tessellum-<version>-win32.zip with the DLL, the install note,
# the licence and the gallery as this build renders it through the DLL, with
# the page that names only what the zip holds.  The
# zipped DLL carries no debug information or symbols; Tessellum.dll.debug beside the
# build's DLL keeps it, and the zipped DLL names it (a debug link), so that a
# debugger given both finds the one for the other.  Both keep the build's PE
# time stamp, and the zip holds no date or owner of its packing, so that each
# packing of one build gives the same bytes.  Every text file in the zip has
# CR LF line ends.
set(TESSELLUM_PACKAGE_NAME Tessellum-${PROJECT_VERSION}-win32)
set(TESSELLUM_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/packaging/${TESSELLUM_PACKAGE_NAME})
set(TESSELLUM_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/${TESSELLUM_PACKAGE_NAME}.zip)
set(TESSELLUM_DEBUG_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Tessellum.dll.debug)
# objcopy writes the time of packaging into the PE header of what it makes,
# unless SOURCE_DATE_EPOCH says otherwise: the stamp the linker gives the DLL
# (--no-insert-timestamp), so that the zipped DLL and its debug file, whose
# checksum the debug link holds, are the same bytes at every packaging.
set(TESSELLUM_PE_TIMESTAMP 0)

set(gallery_pictures)
foreach(picture IN LISTS gallery_PICTURES)
  get_filename_component(name ${picture} NAME)
  list(APPEND gallery_pictures ${TESSELLUM_GALLERY_DIR}/${name})
endforeach()

# Staged afresh each time, so that the archive holds exactly these files.  The
# folder the archive is made in exists from the configure on, since a command
# cannot start in a folder that is not there.
set(stage ${TESSELLUM_PACKAGE_STAGE})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${TESSELLUM_PACKAGE_ZIP} ${TESSELLUM_DEBUG_FILE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${TESSELLUM_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/gallery
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TESSELLUM_PE_TIMESTAMP}
          ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:Tessellum> ${TESSELLUM_DEBUG_FILE}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TESSELLUM_PE_TIMESTAMP}
          ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${TESSELLUM_DEBUG_FILE} $<TARGET_FILE:Tessellum>
          ${stage}/Tessellum.dll
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/stage_text.py --version ${PROJECT_VERSION}
          --catalogue ${TESSELLUM_GALLERY_DIR}/catalogue.json
          --install ${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${stage}/INSTALL.txt
          --copy ${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE
          --copy ${TESSELLUM_PACKAGE_GALLERY_PAGE} ${stage}/gallery/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${gallery_pictures} ${stage}/gallery
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_zip.py ${TESSELLUM_PACKAGE_ZIP} ${TESSELLUM_PACKAGE_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  DEPENDS Tessellum gallery ${gallery_pictures} ${TESSELLUM_PACKAGE_GALLERY_PAGE}
          ${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${CMAKE_CURRENT_LIST_DIR}/stage_text.py
          ${CMAKE_CURRENT_LIST_DIR}/make_zip.py ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${TESSELLUM_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(package-win32 DEPENDS ${TESSELLUM_PACKAGE_ZIP})
