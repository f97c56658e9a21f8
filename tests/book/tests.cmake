# The command-line tool's tests run the built program.
if(TARGET test_book AND TARGET qvphonebook-cli)
  add_dependencies(test_book qvphonebook-cli)
endif()
