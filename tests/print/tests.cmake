# The grid printer: page layouts computed without a printer, and printouts rendered to
# PDF and read back with poppler's tools (pdftotext, pdffonts, pdfimages); the real
# program's --print-pdf.
file(GLOB print_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(print_test_srcs)
  # Old book layouts come from the book tests' builder.
  add_executable(test_print ${print_test_srcs} ${CMAKE_CURRENT_LIST_DIR}/../book/OldLayouts.cpp
                 $<TARGET_OBJECTS:qv_version>)
  target_link_libraries(test_print PRIVATE qv_gui qv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET qvphonebook)
    add_dependencies(test_print qvphonebook)
  endif()
  gtest_discover_tests(test_print
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
if(TARGET test_print AND TARGET qvphonebook-convert-jet)
  add_dependencies(test_print qvphonebook-convert-jet)
endif()
