# Installing the program as a desktop program (cmake --install, GNU layout) and the Debian
# package (`make package`). The build folder itself stays a portable installation.
#
#   bin/                              qvphonebook, qvphonebook-cli
#   libexec/qvphonebook/              qvphonebook-convert-jet, which the programs run on Jet databases
#   share/qvphonebook/                languages, graphics, help, phonemasks.txt, phonebook.package
#   share/applications, metainfo      the desktop entry and its AppStream description
#   share/mime/packages               the ".book" file type (name and signature)
#   share/icons/hicolor               program and file-type icons, scalable and as PNG
#   share/man/man1                    a manual page for each program

include(GNUInstallDirs)

set(QV_APP_ID example.quorvel_software.Phonebook)
set(QV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qvphonebook)
set(QV_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The build folder keeps its settings beside the program (portable); an installed
# program has no marker and keeps them in the user's configuration folder.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/qvphonebook.portable
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_PACKAGING_DIR}/qvphonebook.portable ${CMAKE_BINARY_DIR}/qvphonebook.portable
  DEPENDS ${QV_PACKAGING_DIR}/qvphonebook.portable
  VERBATIM)
add_custom_target(qv_portable_marker ALL DEPENDS ${CMAKE_BINARY_DIR}/qvphonebook.portable)
add_dependencies(qvphonebook qv_portable_marker)

# Where an installed program finds its data, relative to its own folder.
file(RELATIVE_PATH QV_DATA_RELATIVE ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/qvphonebook)
target_compile_definitions(qv_platform PRIVATE QV_INSTALL_DATA_RELATIVE="${QV_DATA_RELATIVE}")

# Icons: PNG sizes drawn from the SVG sources at build time.
find_program(QV_RSVG_CONVERT rsvg-convert REQUIRED) # Debian: librsvg2-bin
set(qv_packaging_outputs)
foreach(icon IN ITEMS apps/qvphonebook mimetypes/application-x-qvphonebook)
  get_filename_component(name ${icon} NAME)
  get_filename_component(context ${icon} DIRECTORY)
  set(svg ${QV_PACKAGING_DIR}/icons/${name}.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    set(folder ${QV_PACKAGING_OUT}/icons/hicolor/${size}x${size}/${context})
    add_custom_command(
      OUTPUT ${folder}/${name}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${QV_RSVG_CONVERT} -w ${size} -h ${size} -o ${folder}/${name}.png ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND qv_packaging_outputs ${folder}/${name}.png)
  endforeach()
  set(folder ${QV_PACKAGING_OUT}/icons/hicolor/scalable/${context})
  add_custom_command(
    OUTPUT ${folder}/${name}.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${svg} ${folder}/${name}.svg
    DEPENDS ${svg}
    VERBATIM)
  list(APPEND qv_packaging_outputs ${folder}/${name}.svg)
endforeach()

# Manual pages: the synopsis and the commands from each program's own --help, compressed
# as Debian ships them (-n: no name or time stamp inside).
foreach(program qvphonebook qvphonebook-cli)
  set(page ${QV_PACKAGING_OUT}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_PACKAGING_OUT}/man
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DTEMPLATE=${QV_PACKAGING_DIR}/man/${program}.1.in
            -DOUT=${page} -P ${QV_PACKAGING_DIR}/man/manpage.cmake
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${page} ${page}.gz
    DEPENDS ${program} ${QV_PACKAGING_DIR}/man/${program}.1.in ${QV_PACKAGING_DIR}/man/manpage.cmake
    VERBATIM)
  list(APPEND qv_packaging_outputs ${page}.gz)
endforeach()

configure_file(${QV_PACKAGING_DIR}/${QV_APP_ID}.metainfo.xml.in ${QV_PACKAGING_OUT}/${QV_APP_ID}.metainfo.xml @ONLY)

add_custom_target(qv_packaging_files ALL DEPENDS ${qv_packaging_outputs})

# --- what `cmake --install` puts where ----------------------------------------------

install(TARGETS qvphonebook qvphonebook-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Not a command of its own: the programs look for it beside themselves, then here.
install(TARGETS qvphonebook-convert-jet RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qvphonebook)

install(DIRECTORY ${QV_DATA_SOURCE_DIR}/languages/ DESTINATION ${QV_INSTALL_DATADIR}/languages
        FILES_MATCHING PATTERN "*.lng")
install(DIRECTORY ${QV_DATA_SOURCE_DIR}/help/ DESTINATION ${QV_INSTALL_DATADIR}/help)
install(DIRECTORY ${QV_DATA_SOURCE_DIR}/graphics/ DESTINATION ${QV_INSTALL_DATADIR}/graphics
        FILES_MATCHING PATTERN "*.gif" PATTERN "sources" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/graphics/ DESTINATION ${QV_INSTALL_DATADIR}/graphics
        FILES_MATCHING PATTERN "*.res" PATTERN "sources" EXCLUDE)
install(FILES ${QV_DATA_SOURCE_DIR}/phonemasks.txt ${CMAKE_BINARY_DIR}/phonebook.package
        DESTINATION ${QV_INSTALL_DATADIR})

install(FILES ${QV_PACKAGING_DIR}/${QV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QV_PACKAGING_OUT}/${QV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QV_PACKAGING_DIR}/qvphonebook-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME qvphonebook.xml)
install(DIRECTORY ${QV_PACKAGING_OUT}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${QV_PACKAGING_OUT}/man/qvphonebook.1.gz ${QV_PACKAGING_OUT}/man/qvphonebook-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QV_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package ---------------------------------------------------------------
# No maintainer scripts: the desktop database, the MIME database and the icon cache are
# brought up to date by the triggers of desktop-file-utils, shared-mime-info and the
# icon cache on the folders above.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvphonebook)
set(CPACK_PACKAGE_VENDOR "Quorvel Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvel Software <support@quorvel-software.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phone book with contacts in a tree of groups")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel Software Phonebook keeps contacts in a tree of nested groups,
each with any number of phones, postal addresses, e-mail and web
addresses and ICQ numbers. A whole book is one .book file. Contacts
can be searched, exported (text, CSV, HTML, RTF, Excel) and printed;
qvphonebook-cli works on book files from scripts. Books whose database
is in the Jet format of older programs are converted when opened.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorvel-software.example/")
# Library dependencies come from dpkg-shlibdeps; Qt's platform plugins are loaded at run
# time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Opening help, web and mail addresses; the fonts the windows ask for by name; Qt's own
# texts (dialog buttons) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation, fonts-dejavu-core, qt6-translations-l10n")
include(CPack)
