# Checks of the build itself: the include layers of src/.

# The real tree: no include points up (the build runs the same check as a step).
add_test(NAME IncludeLayers.SourcesPointDownOnly
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/IncludeLayers.cmake)
# A small tree whose core header includes the window: the check fails naming it.
add_test(NAME IncludeLayers.AnUpwardIncludeFailsTheCheck
         COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/ExpectUpwardIncludeRefused.cmake)
