# The command-line tool's tests run the built program.
if(TARGET test_book AND TARGET qvphonebook-cli)
  add_dependencies(test_book qvphonebook-cli)
endif()
# Books with a Jet database are opened through the converter program.
if(TARGET test_book AND TARGET qvphonebook-convert-jet)
  add_dependencies(test_book qvphonebook-convert-jet)
endif()
