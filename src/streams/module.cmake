# The picture-list files of the installation, packed at build time from the PNG
# pictures in data/graphics/sources (see the README there) into graphics/ beside the
# program.

add_executable(qv_make_picture_lists ${CMAKE_CURRENT_LIST_DIR}/generator/MakePictureLists.cpp)
target_link_libraries(qv_make_picture_lists PRIVATE qv_streams)
set_target_properties(qv_make_picture_lists PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)

set(QV_PICTURE_SOURCES ${QV_DATA_SOURCE_DIR}/graphics/sources)
file(GLOB qv_picture_pngs CONFIGURE_DEPENDS ${QV_PICTURE_SOURCES}/*.png)
set(qv_picture_lists_out)
foreach(list ilImages16 ilImages24 ilImages32 ilPhones ilAddress ilE_mail ilWeb ilImages20)
  list(APPEND qv_picture_lists_out ${CMAKE_BINARY_DIR}/graphics/${list}.res)
endforeach()

add_custom_command(
  OUTPUT ${qv_picture_lists_out}
  COMMAND qv_make_picture_lists ${QV_PICTURE_SOURCES}/picture-lists.txt ${QV_PICTURE_SOURCES}
          ${CMAKE_BINARY_DIR}/graphics
  DEPENDS qv_make_picture_lists ${QV_PICTURE_SOURCES}/picture-lists.txt ${qv_picture_pngs}
  COMMENT "Packing the picture lists into graphics/*.res"
  VERBATIM)
add_custom_target(qv_picture_lists ALL DEPENDS ${qv_picture_lists_out})
add_dependencies(qvphonebook qv_picture_lists)
