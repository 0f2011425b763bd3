#include "../app/startup.h"
#include "tools/xmcompose/song.h"
