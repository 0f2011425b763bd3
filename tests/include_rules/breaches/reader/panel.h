#include "app/startup.h"
#include "gfx/screen.h"
