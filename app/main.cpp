// THE VELDRUNE 22: the intro, then the magazine.
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"

int main() {
  if (Startup() != 0) {
    std::fflush(stdout);
    std::_Exit(-1);
  }
  IntroLoop();
  SwitchToReader();
  ReaderLoop();
  // The process ends at once: the music and the window go with it.
  std::fflush(stdout);
  std::_Exit(0);
}
