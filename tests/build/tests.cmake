# Checks of the build itself: the include layers of src/.

# A small tree whose core header includes the window: the check fails naming it.
add_test(NAME IncludeLayers.AnUpwardIncludeFailsTheCheck
         COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/ExpectUpwardIncludeRefused.cmake)
