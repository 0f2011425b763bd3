# The kit's sources (the CPU aside, which m68k/ lists), relative to kit/. The library
# and the stand-alone fuzz build both take them from here, so a new file reaches both.
set(KIT_SOURCES
  paula/paula.cpp
  ym/ym2149.cpp
  st/mfp68901.cpp
  st/ste_sound.cpp
  st/st_machine.cpp
  st/st_tos.cpp
  st/tos_memory.cpp
  st/sndh_file.cpp
  st/ice_depack.cpp
  sc68/sc68_file.cpp
  sc68/amiga_machine.cpp
  sc68/cia8520.cpp
  config/config.cpp
  api68/api68.cpp)
