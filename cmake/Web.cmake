# The web edition, configured with Emscripten (emcmake cmake; `make web` does it):
# the program's own code, the music kit and the web adapter (platform/web/) linked
# into veldrune.js and veldrune.wasm, beside our own index.html in site/, with the
# issue as one web page (veldrune-22.html), which the native program exports from the
# same compiled content.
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
  kit/*/*.cpp
  ${VELDRUNE_HOST_BUILD}/generated/*.cpp ${VELDRUNE_HOST_BUILD}/embedded/*.cpp)
list(FILTER web_core_sources EXCLUDE REGEX "/app/(web_)?main\\.cpp$")
list(FILTER web_core_sources EXCLUDE REGEX "/kit/(tests|tools|fuzz|bench|m68k)/")
add_library(veldrune_web_core STATIC ${web_core_sources})
# The native build holds the embedded files' headers (embedded/*.h).
target_include_directories(veldrune_web_core PUBLIC ${CMAKE_SOURCE_DIR} ${VELDRUNE_HOST_BUILD} ${VELDRUNE_WEB_DEPS}/include)
# XMP_SYM_VISIBILITY: libxmp's header then marks its functions the plain way, instead of
# including Emscripten's header inside its extern "C" block and keeping every function.
target_compile_definitions(veldrune_web_core PUBLIC BUILDING_STATIC XMP_SYM_VISIBILITY)
target_compile_options(veldrune_web_core PRIVATE ${VELDRUNE_WARNINGS})
set_source_files_properties(gfx/blend.cpp PROPERTIES COMPILE_OPTIONS "-ftree-vectorize")
set_source_files_properties(app/options.cpp PROPERTIES COMPILE_DEFINITIONS VELDRUNE_VERSION="${PROJECT_VERSION}")

file(GLOB web_adapter_sources CONFIGURE_DEPENDS platform/web/*.cpp)
set(page_library ${CMAKE_SOURCE_DIR}/platform/web/page.js)
add_executable(veldrune app/web_main.cpp ${web_adapter_sources})
set_target_properties(veldrune PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  LINK_DEPENDS ${page_library})
target_compile_options(veldrune PRIVATE ${VELDRUNE_WARNINGS})
target_link_libraries(veldrune PRIVATE veldrune_web_core
  ${VELDRUNE_WEB_DEPS}/lib/libxmp.a ${VELDRUNE_WEB_DEPS}/lib/libz.a)
target_link_options(veldrune PRIVATE
  --js-library ${page_library}
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432)
add_custom_command(TARGET veldrune POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/index.html ${CMAKE_BINARY_DIR}/site/index.html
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
