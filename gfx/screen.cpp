#include "gfx/screen.h"

ScreenBuffer introScreen;
ScreenBuffer readerScreen;
ScreenBuffer background;
