# The export tests build their fixtures on the dataset (and SQLite) of the book library.
if(TARGET test_export)
  target_link_libraries(test_export PRIVATE qv_book)
endif()

# LibreOffice reading our XLS, RTF and HTML exports: a test program of its own, run by
# CTest when LibreOffice (Debian: libreoffice-calc-nogui, libreoffice-writer-nogui) is
# installed (about 90 MB to download; each conversion takes a second or two).
if(TARGET test_export)
  file(GLOB libreoffice_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/libreoffice/*.cpp)
  add_executable(test_export_libreoffice ${libreoffice_srcs} $<TARGET_OBJECTS:qv_version>)
  target_link_libraries(test_export_libreoffice PRIVATE qv_export qv_book qv_testsupport
                        GTest::gtest GTest::gtest_main)
  find_program(QV_SOFFICE soffice)
  if(QV_SOFFICE)
    gtest_discover_tests(test_export_libreoffice
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS libreoffice TIMEOUT 300)
  else()
    message(STATUS "soffice not found: the LibreOffice export checks are built but not registered")
  endif()
endif()
