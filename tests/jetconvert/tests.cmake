# The Jet converter's tests run the built program on the Jet fixtures and read what it wrote with
# SQLite; the expectations come from the fixtures' writer (the TSV files, the fixture makers).
if(TARGET qvphonebook-convert-jet)
  file(GLOB jetconvert_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_executable(test_jetconvert ${jetconvert_tests} ${CMAKE_SOURCE_DIR}/src/jetconvert/JetDate.cpp)
  set_target_properties(test_jetconvert PROPERTIES AUTOMOC OFF)
  target_include_directories(test_jetconvert PRIVATE ${CMAKE_SOURCE_DIR}/src/jetconvert)
  target_link_libraries(test_jetconvert PRIVATE SQLite::SQLite3 GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_jetconvert PRIVATE
    QV_JET_CONVERTER="$<TARGET_FILE:qvphonebook-convert-jet>"
    QV_JET_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/data/jet"
    QV_JET_KINDS="${CMAKE_CURRENT_LIST_DIR}/fixture/kinds.mdb")
  add_dependencies(test_jetconvert qvphonebook-convert-jet)
  gtest_discover_tests(test_jetconvert DISCOVERY_TIMEOUT 60)
endif()
