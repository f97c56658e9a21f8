# The template book "phonebook.package" beside the program: made by the command-line
# tool from the schema script with one starting group (id 1, pictures 0 and 1).
set(QV_TEMPLATE_BOOK ${CMAKE_BINARY_DIR}/phonebook.package)
add_custom_command(
  OUTPUT ${QV_TEMPLATE_BOOK}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QV_TEMPLATE_BOOK}
  COMMAND qvphonebook-cli new ${QV_TEMPLATE_BOOK}
  DEPENDS qvphonebook-cli
  COMMENT "Making the template book phonebook.package"
  VERBATIM)
add_custom_target(qv_template_book ALL DEPENDS ${QV_TEMPLATE_BOOK})
add_dependencies(qvphonebook qv_template_book)
