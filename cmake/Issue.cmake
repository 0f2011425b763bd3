# The issue this build makes. An issue is a folder (issues/NN): its texts, titles,
# tunes, intro art and background picture, and issue.txt, which names it. The engine
# (everything outside issues/) is the same for every issue.
#
#   cmake -DVELDRUNE_ISSUE=issues/23 ...
#
# Read before project(), since the issue's version is the project's. Sets
# VELDRUNE_ISSUE_DIR (absolute) and, from issue.txt, VELDRUNE_ISSUE_TITLE, _NUMBER,
# _DATE, _VERSION, VELDRUNE_PROGRAM, VELDRUNE_PACKAGE, VELDRUNE_APP_ID,
# VELDRUNE_WEB_CACHE and VELDRUNE_WEB_STATE.
set(VELDRUNE_ISSUE issues/22 CACHE PATH "The issue folder to build (relative to the source folder, or absolute)")
cmake_path(ABSOLUTE_PATH VELDRUNE_ISSUE BASE_DIRECTORY ${CMAKE_SOURCE_DIR} NORMALIZE
  OUTPUT_VARIABLE VELDRUNE_ISSUE_DIR)
string(REGEX REPLACE "/$" "" VELDRUNE_ISSUE_DIR "${VELDRUNE_ISSUE_DIR}")
set(issue_file ${VELDRUNE_ISSUE_DIR}/issue.txt)
if(NOT EXISTS ${issue_file})
  message(FATAL_ERROR "VELDRUNE_ISSUE=${VELDRUNE_ISSUE}: no issue.txt in ${VELDRUNE_ISSUE_DIR}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${issue_file} ${VELDRUNE_ISSUE_DIR}/titles.txt)

# name -> variable; every one must be given, and only once.
set(issue_fields
  title VELDRUNE_ISSUE_TITLE   number VELDRUNE_ISSUE_NUMBER   date VELDRUNE_ISSUE_DATE
  version VELDRUNE_ISSUE_VERSION   program VELDRUNE_PROGRAM   package VELDRUNE_PACKAGE
  app-id VELDRUNE_APP_ID   web-cache VELDRUNE_WEB_CACHE   web-state VELDRUNE_WEB_STATE)
foreach(var ${issue_fields})
  unset(${var})
endforeach()
file(STRINGS ${issue_file} issue_lines ENCODING UTF-8)
foreach(line IN LISTS issue_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z-]+): (.+)$")
    message(FATAL_ERROR "${issue_file}: expected \"name: value\", found \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(value "${CMAKE_MATCH_2}")
  list(FIND issue_fields ${name} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${issue_file}: unknown name \"${name}\"")
  endif()
  math(EXPR at "${at} + 1")
  list(GET issue_fields ${at} var)
  if(DEFINED ${var})
    message(FATAL_ERROR "${issue_file}: ${name} is given twice")
  endif()
  set(${var} "${value}")
endforeach()
foreach(var IN LISTS issue_fields)
  if(var MATCHES "^VELDRUNE_")
    if(NOT DEFINED ${var})
      list(FIND issue_fields ${var} at)
      math(EXPR at "${at} - 1")
      list(GET issue_fields ${at} name)
      message(FATAL_ERROR "${issue_file}: ${name} is missing")
    endif()
  endif()
endforeach()

if(NOT VELDRUNE_ISSUE_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${issue_file}: the number \"${VELDRUNE_ISSUE_NUMBER}\" is not a whole number")
endif()
if(NOT VELDRUNE_ISSUE_VERSION MATCHES "^${VELDRUNE_ISSUE_NUMBER}\\.[0-9]+$")
  message(FATAL_ERROR "${issue_file}: the version ${VELDRUNE_ISSUE_VERSION} must be the number, a dot and a revision")
endif()
foreach(var VELDRUNE_PROGRAM VELDRUNE_PACKAGE VELDRUNE_WEB_CACHE VELDRUNE_WEB_STATE)
  if(NOT ${var} MATCHES "^[a-z0-9][a-z0-9.+-]*$")
    message(FATAL_ERROR "${issue_file}: \"${${var}}\" is not a plain name (small letters, digits, . + -)")
  endif()
endforeach()
# One named source for the title: titles.txt says it for the program, issue.txt for
# the build, and they must agree.
file(STRINGS ${VELDRUNE_ISSUE_DIR}/titles.txt title_line REGEX "^issue: " ENCODING UTF-8)
if(NOT title_line STREQUAL "issue: ${VELDRUNE_ISSUE_TITLE}")
  message(FATAL_ERROR "${issue_file}: the title \"${VELDRUNE_ISSUE_TITLE}\" differs from titles.txt's \"${title_line}\"")
endif()
