#include "intro/intro_scene.h"
#include "music/tune_table.h"
#include "gfx/screen.h"
