#include <cstdint>
  #  include "app/loops.h"
