# cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -P site_names.cmake
# The web edition's files that name the issue, written for issues 22 and 23 as the web
# build writes them (cmake/WebPages.cmake, then cmake/WebSite.cmake for the service
# worker over stand-in program files), without compiling the site: each issue's site
# links its own page, keeps its place under its own storage entry and its files in its
# own cache, and issue 22's keeps the names it always had.
include(${SOURCE}/cmake/WebPages.cmake)
function(fail what)
  message(SEND_ERROR "${what}")
  set_property(GLOBAL APPEND PROPERTY site_name_failures "${what}")
endfunction()

# The file's one match of the pattern, in ${var}.
function(grab var file pattern)
  file(STRINGS ${file} lines REGEX "${pattern}")
  list(LENGTH lines n)
  if(n EQUAL 1 AND lines MATCHES "${pattern}")
    set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${var} "<${n} lines match ${pattern}>" PARENT_SCOPE)
  endif()
endfunction()

# number, storage entry, cache, title
set(cases
  "22|veldrune-state|veldrune-22|THE VELDRUNE 22"
  "23|veldrune-23-state|veldrune-23|THE VELDRUNE 23")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 issue_no)
  list(GET c 1 state)
  list(GET c 2 cache)
  list(GET c 3 want_title)
  set(VELDRUNE_ISSUE ${SOURCE}/issues/${issue_no})
  set(CMAKE_SOURCE_DIR ${SOURCE})
  include(${SOURCE}/cmake/Issue.cmake)
  set(site ${WORK}/${issue_no})
  file(REMOVE_RECURSE ${site})
  veldrune_write_web_pages(${site})
  # The program's files stand in as empty ones; the service worker lists them.
  foreach(f veldrune.js veldrune.wasm icons/veldrune-32.png icons/veldrune-256.png favicon.ico veldrune-${issue_no}.html)
    file(WRITE ${site}/${f} "")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${SOURCE}/platform/web/sw.js
      -DCACHE=${VELDRUNE_WEB_CACHE} -DPAGE=veldrune-${issue_no}.html -P ${SOURCE}/cmake/WebSite.cmake
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("issue ${issue_no}: WebSite.cmake failed")
  endif()

  grab(key ${site}/page.js "storageKey: '([^']*)'")
  if(NOT key STREQUAL state)
    fail("issue ${issue_no}: the storage entry is ${key}, not ${state}")
  endif()
  file(STRINGS ${site}/index.html links REGEX "href=\"veldrune-[0-9]+\\.html\"")
  list(LENGTH links n)
  if(NOT n EQUAL 2)
    fail("issue ${issue_no}: index.html links an issue's page ${n} times, not 2")
  endif()
  foreach(link IN LISTS links)
    if(NOT link MATCHES "href=\"veldrune-${issue_no}\\.html\"")
      fail("issue ${issue_no}: index.html links another issue's page: ${link}")
    endif()
  endforeach()
  file(READ ${site}/manifest.webmanifest manifest)
  string(JSON name ERROR_VARIABLE err GET "${manifest}" name)
  if(NOT name STREQUAL want_title)
    fail("issue ${issue_no}: the manifest's name is \"${name}\" (${err})")
  endif()
  grab(prefix ${site}/sw.js "const CACHE_PREFIX = '([^']*)'")
  if(NOT prefix STREQUAL cache)
    fail("issue ${issue_no}: the service worker's cache is ${prefix}, not ${cache}")
  endif()
  foreach(f index.html manifest.webmanifest page.js sw.js)
    file(STRINGS ${site}/${f} left REGEX "@[A-Z_]+@")
    if(left)
      fail("issue ${issue_no}: ${f} keeps a placeholder: ${left}")
    endif()
  endforeach()
endforeach()

# A title with the characters JSON escapes still makes a manifest that says it.
set(VELDRUNE_ISSUE_TITLE [[THE "ODD" \ ISSUE]])
veldrune_write_web_pages(${WORK}/odd)
file(READ ${WORK}/odd/manifest.webmanifest manifest)
string(JSON name ERROR_VARIABLE err GET "${manifest}" name)
if(NOT name STREQUAL VELDRUNE_ISSUE_TITLE)
  fail("a title with quotes and a backslash comes out as \"${name}\" (${err})")
endif()

get_property(failures GLOBAL PROPERTY site_name_failures)
if(failures)
  list(LENGTH failures n)
  message(FATAL_ERROR "${n} checks failed")
endif()
message(STATUS "the sites of issues 22 and 23 carry their own names")
