# The kit's sources (the CPU aside, which chips/m68k/ lists), relative to kit/. The library
# and the stand-alone fuzz build both take them from here, so a new file reaches both.
set(KIT_SOURCES
  chips/paula/paula.cpp
  chips/ym2149/ym2149.cpp
  chips/mfp68901/mfp68901.cpp
  chips/cia8520/cia8520.cpp
  chips/ste_sound/ste_sound.cpp
  machines/st/st_machine.cpp
  machines/st/st_tos.cpp
  machines/st/tos_memory.cpp
  machines/amiga/amiga_machine.cpp
  formats/sc68_file.cpp
  formats/sndh_file.cpp
  formats/ice_depack.cpp
  config/config.cpp
  api68/api68.cpp)
