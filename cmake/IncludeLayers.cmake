# Dependencies between the folders of src/ point down only. Run as a script:
#   cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P IncludeLayers.cmake
# It reads every #include "..." of the sources and stops with an error naming each include
# that reaches a folder its own folder may not use; with STAMP it touches that file when
# all is well, so the build can run it as a step.
#
# Folders, lowest first:
#   platform; settings, streams; sms, book; export, vcard; search     the core (Qt Core only)
#   cli, jetconvert                                                  programs over the core
#   gui, platform/ui                                                 the window's shared pieces
#   about, contact, settings/ui, search/ui, export/ui                 widget features
#   app                                                              the main window and its features
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeLayers.cmake: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(core platform settings streams sms book export vcard search)
set(allowed_platform platform)
set(allowed_settings platform settings)
set(allowed_streams platform streams)
set(allowed_sms platform settings sms)
set(allowed_book platform settings streams book)
set(allowed_export platform settings streams book export)
set(allowed_vcard platform settings streams book vcard)
set(allowed_search platform settings streams book export search)
set(allowed_cli ${core} cli)
set(allowed_jetconvert jetconvert)
set(allowed_gui ${core} gui platform/ui)
set(allowed_platform/ui ${allowed_gui})
foreach(feature about contact settings/ui search/ui export/ui)
  set(allowed_${feature} ${core} gui platform/ui ${feature})
endforeach()
set(allowed_app ${core} gui platform/ui about contact settings/ui search/ui export/ui app)

# The folder a path belongs to: "app" for everything below app/, "x/ui" for a ui folder,
# else the first folder of the path.
function(layer_of path out)
  if(path MATCHES "^app(/|$)")
    set(${out} app PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+/ui)(/|$)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(problems)
foreach(source ${sources})
  layer_of(${source} from)
  if(from STREQUAL "")
    continue() # files at the top of src/ (none but generated ones)
  endif()
  if(NOT DEFINED allowed_${from})
    list(APPEND problems "${source}: the folder \"${from}\" has no place in the layers (cmake/IncludeLayers.cmake)")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      continue() # beside the file itself
    endif()
    layer_of(${included} to)
    if(NOT EXISTS ${SOURCE_DIR}/${included} OR to STREQUAL "")
      continue() # not one of ours (a generated file, a library's header)
    endif()
    if(NOT to IN_LIST allowed_${from})
      list(APPEND problems "${source} includes \"${included}\": ${from}/ may not use ${to}/")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that point up the layers (see the README's Architecture):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
