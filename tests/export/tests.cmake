# The export tests build their fixtures on the dataset (and SQLite) of the book library.
if(TARGET test_export)
  target_link_libraries(test_export PRIVATE qv_book)
endif()
