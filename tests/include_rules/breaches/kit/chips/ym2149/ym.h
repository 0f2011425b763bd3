#include "kit/chips/band_limited_step.h"
#include "kit/machines/st/st_machine.h"
#include "kit/formats/sndh_file.h"
