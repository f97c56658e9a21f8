# The vCard tests run the command-line tool's import and export.
if(TARGET test_vcard AND TARGET qvphonebook-cli)
  add_dependencies(test_vcard qvphonebook-cli)
endif()
