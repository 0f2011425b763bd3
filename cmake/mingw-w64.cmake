# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the posix
# thread model, which std::thread needs).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#     -DVELDRUNE_WIN_DEPS=<prefix from scripts/windows-deps.sh> -DVELDRUNE_HOST_BUILD=<Linux build>
# Everything links statically (the C and C++ runtimes and winpthreads included), so the
# executable imports nothing but Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELDRUNE_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VELDRUNE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDRUNE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDRUNE_MINGW}-windres)
set(CMAKE_ASM_COMPILER ${VELDRUNE_MINGW}-gcc-posix)

# The libraries built for Windows live in their own prefix (scripts/windows-deps.sh).
set(VELDRUNE_WIN_DEPS "" CACHE PATH "Prefix of the static Windows libraries (SDL2, libxmp, zlib)")
set(CMAKE_FIND_ROOT_PATH /usr/${VELDRUNE_MINGW} ${VELDRUNE_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files only, with the static libraries' own needs.
if(VELDRUNE_WIN_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${VELDRUNE_WIN_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(PKG_CONFIG_ARGN --static)
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
