# The GUI tests check the grid's model with QAbstractItemModelTester (Qt Test).
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_app)
  target_link_libraries(test_app PRIVATE Qt6::Test)
endif()
