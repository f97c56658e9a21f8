# The command-line tool's tests run the program this build made; for Jet books the tool runs
# the converter beside it.
if(TARGET test_cli AND TARGET qvphonebook-cli)
  add_dependencies(test_cli qvphonebook-cli)
endif()
if(TARGET test_cli AND TARGET qvphonebook-convert-jet)
  add_dependencies(test_cli qvphonebook-convert-jet)
endif()
