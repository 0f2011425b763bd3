# The web edition, configured with Emscripten (emcmake cmake; `make web` does it):
# the program's own code, the music kit and the web adapter (platform/web/) linked
# into veldrune.js and veldrune.wasm, beside our own index.html in site/, with the
# issue as one web page (veldrune-NN.html, veldrune-22.html for issue 22), which the
# native program exports from the same compiled content.
#
# The build-time generators (content, fonts, intro art, embedded files) are host
# programs: they run in the native build named by VELDRUNE_HOST_BUILD, whose
# generated sources this build compiles. libxmp and zlib come from
# scripts/web-deps.sh, built for the web from Debian's source packages.
set(VELDRUNE_HOST_BUILD "" CACHE PATH "The native build whose generated sources the web edition compiles")
set(VELDRUNE_WEB_DEPS "" CACHE PATH "The prefix that scripts/web-deps.sh printed")
if(NOT EXISTS "${VELDRUNE_HOST_BUILD}/generated" OR NOT EXISTS "${VELDRUNE_HOST_BUILD}/embedded")
  message(FATAL_ERROR "VELDRUNE_HOST_BUILD must name a built native tree (make web sees to it)")
endif()
if(NOT EXISTS "${VELDRUNE_HOST_BUILD}/${VELDRUNE_PROGRAM}")
  message(FATAL_ERROR "VELDRUNE_HOST_BUILD must hold the built native program, which exports the issue's page")
endif()
if(NOT EXISTS "${VELDRUNE_WEB_DEPS}/lib/libxmp.a")
  message(FATAL_ERROR "VELDRUNE_WEB_DEPS must name the prefix of scripts/web-deps.sh")
endif()

file(GLOB web_core_sources CONFIGURE_DEPENDS
  platform/*.cpp app/*.cpp gfx/*.cpp intro/*.cpp reader/*.cpp music/*.cpp
  gfx/painter/*.cpp music/synth/*.cpp
  ${VELDRUNE_HOST_BUILD}/generated/*.cpp ${VELDRUNE_HOST_BUILD}/embedded/*.cpp)
list(FILTER web_core_sources EXCLUDE REGEX "/app/(web_)?main\\.cpp$")
include(${CMAKE_SOURCE_DIR}/kit/sources.cmake)
list(TRANSFORM KIT_SOURCES PREPEND kit/)
list(APPEND web_core_sources ${KIT_SOURCES})
# The background picture and the tunes are made in the page from their text sources
# (app/web_main.cpp), by the painter (gfx/painter/) and the synthesizer (music/synth/)
# that the generators run at build time: the embedded files stay out.
list(FILTER web_core_sources EXCLUDE REGEX "/embedded/(backgroundBmp|tuneModule[0-9]+)\\.cpp$")
set(web_texts ${CMAKE_BINARY_DIR}/generated/web_texts.cpp)
set(background_text ${VELDRUNE_ISSUE_DIR}/background.txt)
set(web_text_sources ${background_text})
set(web_texts_code "// The web edition's text sources of its background and tunes. Written by cmake/Web.cmake.\n")
string(APPEND web_texts_code "#include \"content/content_data.h\"\n")
file(READ ${background_text} text)
string(APPEND web_texts_code "extern const char* const kWebBackgroundText = R\"veldrune(${text})veldrune\";\n")
string(APPEND web_texts_code "extern const char* const kWebTuneSongs[kTuneCount + 1] = {\n  nullptr,\n")
foreach(n 1 2 3 4)
  set(song ${VELDRUNE_ISSUE_DIR}/tunes/tune${n}.song)
  list(APPEND web_text_sources ${song})
  file(READ ${song} text)
  string(APPEND web_texts_code "  R\"veldrune(${text})veldrune\",\n")
endforeach()
string(APPEND web_texts_code "};\n")
file(WRITE ${web_texts}.new "${web_texts_code}")
file(COPY_FILE ${web_texts}.new ${web_texts} ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_text_sources})
list(APPEND web_core_sources ${web_texts})
add_library(veldrune_web_core STATIC ${web_core_sources})
# The native build holds the embedded files' headers (embedded/*.h).
target_include_directories(veldrune_web_core PUBLIC ${CMAKE_SOURCE_DIR} ${VELDRUNE_HOST_BUILD} ${VELDRUNE_WEB_DEPS}/include)
# XMP_SYM_VISIBILITY: libxmp's header then marks its functions the plain way, instead of
# including Emscripten's header inside its extern "C" block and keeping every function.
target_compile_definitions(veldrune_web_core PUBLIC BUILDING_STATIC XMP_SYM_VISIBILITY)
# WebAssembly SIMD (every current browser has it): the blending loops and the frame's
# hand-over to the canvas work four pixels at a time. The whole program is optimised
# as one at the link (-flto): a smaller wasm (about 15 KB less to fetch, gzip -9),
# the same pixels and samples.
target_compile_options(veldrune_web_core PUBLIC -msimd128 -flto)
target_compile_options(veldrune_web_core PRIVATE ${VELDRUNE_WARNINGS})
set_source_files_properties(gfx/blend.cpp PROPERTIES COMPILE_OPTIONS "-ftree-vectorize")
# The music kit and the music, which have time to spare, are built for size: the
# 68000's many instruction handlers are most of the code. The generators, which make
# the background and the tunes while the start picture waits, are built for speed.
set(web_small_sources ${web_core_sources})
list(FILTER web_small_sources INCLUDE REGEX "(^|/)(kit|music)/")
set_property(SOURCE ${web_small_sources} APPEND PROPERTY COMPILE_OPTIONS -Os)
set_source_files_properties(app/options.cpp PROPERTIES COMPILE_DEFINITIONS VELDRUNE_VERSION="${PROJECT_VERSION}")

file(GLOB web_adapter_sources CONFIGURE_DEPENDS platform/web/*.cpp)
# The site's files that name the issue (its page, its title, its storage entry), written
# from their templates in platform/web/ (cmake/WebPages.cmake), and the state folder of
# Emscripten's file system that the storage entry mirrors.
include(cmake/WebPages.cmake)
set(site_pages ${CMAKE_BINARY_DIR}/web)
veldrune_write_web_pages(${site_pages})
set_source_files_properties(platform/web/window.cpp PROPERTIES
  COMPILE_DEFINITIONS VELDRUNE_WEB_STATE="${VELDRUNE_WEB_STATE}")
set(page_library ${site_pages}/page.js)
add_executable(veldrune app/web_main.cpp ${web_adapter_sources})
set_target_properties(veldrune PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  LINK_DEPENDS "${page_library};${site_pages}/index.html;${site_pages}/manifest.webmanifest")
target_compile_options(veldrune PRIVATE ${VELDRUNE_WARNINGS})
target_link_libraries(veldrune PRIVATE veldrune_web_core
  ${VELDRUNE_WEB_DEPS}/lib/libxmp.a ${VELDRUNE_WEB_DEPS}/lib/libz.a)
target_link_options(veldrune PRIVATE
  -flto --js-library ${page_library}
  # emmalloc: the small allocator (the program allocates little, mostly at start-up).
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sMALLOC=emmalloc)
set(web_dir ${CMAKE_SOURCE_DIR}/platform/web)
set(icon_dir ${CMAKE_SOURCE_DIR}/packaging/icons)
add_custom_command(TARGET veldrune POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${site_pages}/index.html ${site_pages}/manifest.webmanifest ${CMAKE_BINARY_DIR}/site/
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/site/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${icon_dir}/veldrune-32.png ${icon_dir}/veldrune-256.png
    ${CMAKE_BINARY_DIR}/site/icons/
  # The icon a browser asks every site for by its fixed name (the issue's page, which
  # names no icon of its own, among them): the small pictures, packed by the native
  # build's icopack.
  COMMAND ${VELDRUNE_HOST_BUILD}/tools/icopack/icopack ${CMAKE_BINARY_DIR}/site/favicon.ico
    ${icon_dir}/veldrune-16.png ${icon_dir}/veldrune-32.png
  VERBATIM)

# The page for reading without the program: the native build's --export, which holds
# the same content.
set(issue_dir ${CMAKE_BINARY_DIR}/issue)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/site/veldrune-${VELDRUNE_ISSUE_NUMBER}.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${issue_dir}
  COMMAND ${VELDRUNE_HOST_BUILD}/${VELDRUNE_PROGRAM} --export ${issue_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${issue_dir}/veldrune-${VELDRUNE_ISSUE_NUMBER}.html ${CMAKE_BINARY_DIR}/site/veldrune-${VELDRUNE_ISSUE_NUMBER}.html
  DEPENDS ${VELDRUNE_HOST_BUILD}/${VELDRUNE_PROGRAM}
  COMMENT "Exporting the issue as a web page"
  VERBATIM)
add_custom_target(issue_page ALL DEPENDS ${CMAKE_BINARY_DIR}/site/veldrune-${VELDRUNE_ISSUE_NUMBER}.html)

# The service worker, last: its version is a digest of the site's files.
add_custom_target(site_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${CMAKE_BINARY_DIR}/site -DTEMPLATE=${web_dir}/sw.js -DCACHE=${VELDRUNE_WEB_CACHE}
    -DPAGE=veldrune-${VELDRUNE_ISSUE_NUMBER}.html -P ${CMAKE_SOURCE_DIR}/cmake/WebSite.cmake
  DEPENDS ${web_dir}/sw.js ${CMAKE_SOURCE_DIR}/cmake/WebSite.cmake
  COMMENT "Writing the service worker"
  VERBATIM)
add_dependencies(site_worker veldrune issue_page)
