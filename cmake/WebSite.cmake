# cmake -DSITE=DIR -DTEMPLATE=sw.js -DCACHE=NAME -DPAGE=veldrune-NN.html -P WebSite.cmake
# Writes DIR/sw.js from its template: the list of the files it fetches and keeps at the
# first visit for reading and playing offline (the issue's web page among them: the
# small-screen offer and the corner link lead there), and the site's version, a digest
# of all the site's files, so that any change to one of them makes a new service worker
# and a new cache.
set(files index.html veldrune.js veldrune.wasm manifest.webmanifest ${PAGE} icons/veldrune-32.png icons/veldrune-256.png)
# favicon.ico is kept once a browser has asked for it.
set(versioned ${files} favicon.ico)
set(digests "")
set(listed "")
foreach(f IN LISTS versioned)
  if(NOT EXISTS ${SITE}/${f})
    message(FATAL_ERROR "the site has no ${f}")
  endif()
  file(SHA256 ${SITE}/${f} digest)
  string(APPEND digests "${f} ${digest}\n")
endforeach()
foreach(f IN LISTS files)
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "'${f}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES ${listed})
set(SITE_CACHE ${CACHE})
# The template's comment lines are for its readers: every visit fetches the worker, so
# the site's copy goes without them.
file(READ ${TEMPLATE} worker)
string(REGEX REPLACE "\n *//[^\n]*" "" worker "\n${worker}")
string(REGEX REPLACE "^\n+" "" worker "${worker}")
string(CONFIGURE "${worker}" worker @ONLY)
file(WRITE ${SITE}/sw.js.new "${worker}")
file(COPY_FILE ${SITE}/sw.js.new ${SITE}/sw.js ONLY_IF_DIFFERENT)
file(REMOVE ${SITE}/sw.js.new)
