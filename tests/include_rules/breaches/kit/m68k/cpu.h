#include "kit/m68k/cpu.h"
#include "cpu_table.inc"
#include "gfx/screen.h"
#include <platform/platform.h>
#include <cstdint>
#include "missing_beside.h"
