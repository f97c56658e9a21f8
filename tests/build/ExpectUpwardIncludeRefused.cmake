# Runs the include check over the small tree in upward/: it must fail, name the core
# header that includes the window, and name nothing that points down.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/upward -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/IncludeLayers.cmake
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with an upward include:\n${text}")
endif()
if(NOT text MATCHES "book/Engine\\.h includes \"app/shell/Window\\.h\": book/ may not use app/")
  message(FATAL_ERROR "the upward include is not named:\n${text}")
endif()
if(text MATCHES "gui/Shared\\.h includes|app/shell/Window\\.h includes")
  message(FATAL_ERROR "an include that points down is named:\n${text}")
endif()
