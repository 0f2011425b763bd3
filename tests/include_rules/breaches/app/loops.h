#include "reader/content.h"
#include "platform/platform.h"
