#include "kit/machines/st/st_machine.h"
#include "kit/formats/sndh_file.h"
#include "kit/tools/file_bytes.h"
