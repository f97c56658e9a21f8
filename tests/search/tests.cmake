# The find dialog and the Search commands, offscreen, over the GUI library.
file(GLOB search_ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/search/ui/*.cpp)
if(search_ui_tests)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(test_search_ui ${search_ui_tests} $<TARGET_OBJECTS:qv_version>)
  target_link_libraries(test_search_ui PRIVATE qv_gui qv_testsupport Qt6::Test GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_search_ui
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
