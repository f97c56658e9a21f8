# The Jet (Access 97/2000) database converter: a program of its own, which the main program runs
# as a child process with resource limits because libmdb was not written for hostile files.
# It links libmdb (with its glib) and SQLite only, no Qt.
pkg_check_modules(LIBMDB REQUIRED IMPORTED_TARGET libmdb)

add_executable(qvphonebook-convert-jet
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JetConvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JetTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JetDate.cpp
  $<TARGET_OBJECTS:qv_version>)
target_link_libraries(qvphonebook-convert-jet PRIVATE PkgConfig::LIBMDB SQLite::SQLite3)
set_target_properties(qvphonebook-convert-jet PROPERTIES AUTOMOC OFF)
