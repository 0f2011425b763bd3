#include "../app/startup.h"
