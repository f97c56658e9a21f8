# Books with a Jet database are opened through the converter program.
if(TARGET test_book AND TARGET qvphonebook-convert-jet)
  add_dependencies(test_book qvphonebook-convert-jet)
endif()
