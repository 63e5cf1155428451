# package-win32: Tessellum-<version>-win32.zip with the DLL, the install note,
# the licence and the gallery as this build renders it through the DLL.
set(TESSELLUM_PACKAGE_NAME Tessellum-${PROJECT_VERSION}-win32)
set(TESSELLUM_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/packaging/${TESSELLUM_PACKAGE_NAME})
set(TESSELLUM_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/${TESSELLUM_PACKAGE_NAME}.zip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)

set(gallery_files index.html)
foreach(picture IN LISTS gallery_PICTURES)
  get_filename_component(name ${picture} NAME)
  list(APPEND gallery_files ${name})
endforeach()
list(TRANSFORM gallery_files PREPEND ${TESSELLUM_GALLERY_DIR}/ OUTPUT_VARIABLE gallery_sources)

# Staged afresh each time, so that the archive holds exactly these files.
add_custom_command(
  OUTPUT ${TESSELLUM_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESSELLUM_PACKAGE_STAGE} ${TESSELLUM_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSELLUM_PACKAGE_STAGE}/gallery
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Tessellum> ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt
          ${CMAKE_SOURCE_DIR}/LICENSE ${TESSELLUM_PACKAGE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${gallery_sources} ${TESSELLUM_PACKAGE_STAGE}/gallery
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TESSELLUM_PACKAGE_ZIP} --format=zip ${TESSELLUM_PACKAGE_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  DEPENDS Tessellum gallery ${gallery_sources} ${CMAKE_BINARY_DIR}/packaging/INSTALL.txt ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${TESSELLUM_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(package-win32 DEPENDS ${TESSELLUM_PACKAGE_ZIP})
