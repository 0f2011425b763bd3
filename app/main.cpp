// THE VELDRUNE 22: the intro, then the magazine.
#include <cstdio>
#include <cstdlib>

#include "app/options.h"
#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const OptionsOutcome options = ReadOptions(argc, argv);
  if (!options.start) {
    std::fputs(options.output.c_str(), stdout);
    std::fputs(options.error.c_str(), stderr);
    std::fflush(stdout);
    return options.exitStatus;
  }
  if (Startup() != 0) {
    std::fflush(stdout);
    std::_Exit(-1);
  }
  IntroLoop();
  if (CloseRequested() != 0) {
    // The window's close button during the intro: the intro tune stops as it does on
    // the way to the reader, and the program ends.
    LeaveIntro();
  } else {
    SwitchToReader();
    ReaderLoop();
  }
  // The process ends at once: the music and the window go with it.
  std::fflush(stdout);
  std::_Exit(0);
}
