# Extra set-up of the streams tests: the model checker of Qt Test, the generated
# picture lists the tests read, and the fuzz target.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_streams)
  target_link_libraries(test_streams PRIVATE Qt6::Test)
  if(TARGET qv_picture_lists)
    add_dependencies(test_streams qv_picture_lists)
  endif()
endif()
