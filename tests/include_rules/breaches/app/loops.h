#include "reader/content.h"
#include "platform/platform.h"
#include "tools/bmpgen/canvas.h"
