#include "kit/formats/ice_depack.h"
#include "kit/machines/st/st_machine.h"
#include "kit/chips/ym2149/ym2149.h"
