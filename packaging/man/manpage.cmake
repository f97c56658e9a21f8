# Writes a manual page from its template and the program's own usage text, so the synopsis
# and the list of commands can never drift from what the program accepts.
#   cmake -DPROGRAM=<program> -DTEMPLATE=<page.1.in> -DOUT=<page.1> -P manpage.cmake
# The template's line "@SYNOPSIS@" becomes the usage lines; "@COMMANDS@" the commands
# with their arguments and what each does (from the lines after "Commands:").

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${errors}")
endif()

# Text as roff reads it: backslashes and hyphens escaped, no line taken for a request.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A usage line: the first word (the program or the command) bold, the rest as written.
function(roff_usage out line)
  string(REGEX MATCH "^[^ ]+" word "${line}")
  string(LENGTH "${word}" length)
  string(SUBSTRING "${line}" ${length} -1 rest)
  roff_text(word "${word}")
  roff_text(rest "${rest}")
  set(${out} "\\fB${word}\\fR${rest}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" usage "${usage}")
string(REPLACE "\n" ";" lines "${usage}")
set(synopsis ".nf\n")
set(commands "")
set(part usage)
foreach(line IN LISTS lines)
  if(part STREQUAL "usage")
    if(line STREQUAL "")
      set(part text)
      continue()
    endif()
    string(REGEX REPLACE "^(Usage:)? +" "" line "${line}")
    roff_usage(line "${line}")
    string(APPEND synopsis "${line}\n")
  elseif(line STREQUAL "Commands:")
    set(part commands)
  elseif(part STREQUAL "commands" AND line MATCHES "^      (.*)$")
    roff_text(text "${CMAKE_MATCH_1}")
    string(APPEND commands "${text}\n")
  elseif(part STREQUAL "commands" AND line MATCHES "^  (.*)$")
    roff_usage(text "${CMAKE_MATCH_1}")
    string(APPEND commands ".TP\n${text}\n")
  endif()
endforeach()
string(APPEND synopsis ".fi")
string(REGEX REPLACE "\n$" "" commands "${commands}")

file(READ ${TEMPLATE} page)
string(REPLACE "@SYNOPSIS@" "${synopsis}" page "${page}")
string(REPLACE "@COMMANDS@" "${commands}" page "${page}")
file(WRITE ${OUT} "${page}")
