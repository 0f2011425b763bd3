# cmake -DSITE=DIR -DTEMPLATE=sw.js -DCACHE=NAME -DPAGE=veldrune-NN.html -P WebSite.cmake
# Writes DIR/sw.js from its template: the list of the files it fetches and keeps at the
# first visit for reading and playing offline (the issue's web page among them: the
# small-screen offer and the corner link lead there), and the site's version, a digest
# of all the site's files, so that any change to one of them makes a new service worker
# and a new cache.
set(files index.html veldrune.js veldrune.wasm manifest.webmanifest ${PAGE} icons/veldrune-32.png icons/veldrune-256.png)
set(versioned ${files})
set(digests "")
set(listed "'./'")
foreach(f IN LISTS versioned)
  if(NOT EXISTS ${SITE}/${f})
    message(FATAL_ERROR "the site has no ${f}")
  endif()
  file(SHA256 ${SITE}/${f} digest)
  string(APPEND digests "${f} ${digest}\n")
endforeach()
foreach(f IN LISTS files)
  string(APPEND listed ", '${f}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES ${listed})
set(SITE_CACHE ${CACHE})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
