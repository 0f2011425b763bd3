#include "platform/platform.h"
#include "reader/reader_state.h"
#include "app/startup.h"
