// THE VELDRUNE 22: the intro, then the magazine.
#include <cstdio>
#include <cstdlib>

#include "app/options.h"
#include "app/resume.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  std::string error;
  if (ParseOptions(argc, argv, error) != 0) {
    std::fprintf(stderr, "veldrune: %s\n%s", error.c_str(), UsageText().c_str());
    return 2;
  }
  if (programOptions.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (!programOptions.exportDirectory.empty()) {
    if (ExportWholeIssue(programOptions.exportDirectory, error) != 0) {
      std::fprintf(stderr, "veldrune: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  LoadResumeAtStart();
  if (Startup() != 0) {
    std::fflush(stdout);
    std::_Exit(-1);
  }
  IntroLoop();
  SwitchToReader();
  ReaderLoop();
  SaveResumeAtExit();  // ESC or the exit button: the place is kept for the next run
  // The process ends at once: the music and the window go with it.
  std::fflush(stdout);
  std::_Exit(0);
}
