# The installation as a user gets it: `cmake --install` into a temporary prefix
# (test_install) and the Debian package (test_package: built with CPack, inspected, and,
# as root, installed with dpkg and removed again). Each program is one CTest test, so the
# installation and the package are made once per run. Tools: desktop-file-utils,
# appstream, xdg-utils, shared-mime-info, libfile-mimeinfo-perl, file, dpkg-dev
# (scripts/bootstrap installs them).
set(qv_install_common ${CMAKE_CURRENT_LIST_DIR}/InstallLayout.cpp)
foreach(kind install package)
  if(kind STREQUAL install)
    set(source ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cpp)
  else()
    set(source ${CMAKE_CURRENT_LIST_DIR}/PackageTest.cpp)
  endif()
  add_executable(test_${kind} ${source} ${qv_install_common})
  target_include_directories(test_${kind} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/install)
  target_link_libraries(test_${kind} PRIVATE qv_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_${kind} PRIVATE
    QV_CMAKE_COMMAND="${CMAKE_COMMAND}"
    QV_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    QV_PROJECT_VERSION="${PROJECT_VERSION}"
    QV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_dependencies(test_${kind} qvphonebook qvphonebook-cli qvphonebook-convert-jet qv_packaging_files qv_portable_marker)
  add_test(NAME ${kind} COMMAND test_${kind})
  set_tests_properties(${kind} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${kind} TIMEOUT 600)
endforeach()
# dpkg takes one package operation at a time.
set_tests_properties(package PROPERTIES RESOURCE_LOCK dpkg)
