# The GUI tests check the grid's model with QAbstractItemModelTester (Qt Test).
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_app)
  target_link_libraries(test_app PRIVATE Qt6::Test)
endif()

# The start-up tests run the real program from the build folder.
if(TARGET test_app AND TARGET qvphonebook)
  add_dependencies(test_app qvphonebook)
endif()
if(TARGET test_app AND TARGET qvphonebook-convert-jet)
  add_dependencies(test_app qvphonebook-convert-jet)
endif()
