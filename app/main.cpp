// THE VELDRUNE 22: the intro, then the magazine.
#include <cstdio>
#include <cstdlib>

#include "app/options.h"
#include "app/resume.h"
#include "app/startup.h"
#include "content/issue_names.h"
#include "platform/platform.h"
#include "reader/preview.h"

int main(int argc, char** argv) {
  const OptionsOutcome options = ReadOptions(argc, argv);
  if (!options.start) {
    std::fputs(options.output.c_str(), stdout);
    std::fputs(options.error.c_str(), stderr);
    std::fflush(stdout);
    return options.exitStatus;
  }
  if (!startOptions.exportDirectory.empty()) {
    std::string error;
    if (ExportWholeIssue(startOptions.exportDirectory, error) != 0) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
      return 1;
    }
    return 0;
  }
  const bool previewing = !startOptions.previewDirectory.empty();
  if (!previewing) LoadResumeAtStart();  // a preview neither takes nor keeps the issue's place
  if (Startup() != 0) {
    std::fflush(stdout);
    std::_Exit(-1);
  }
  if (previewing) {
    // Straight to the page: the editors read their texts, not the intro.
    StartPreview(startOptions.previewDirectory);
    SwitchToReader();
    ReaderLoop();
    std::fflush(stdout);
    std::_Exit(0);
  }
  IntroLoop();
  if (CloseRequested() != 0) {
    // The window's close button during the intro: the intro tune stops as it does on
    // the way to the reader, and the program ends.
    LeaveIntro();
  } else {
    SwitchToReader();
    ReaderLoop();
    SaveResumeAtExit();  // ESC, the exit button or the window's close button: the place is kept
  }
  // The process ends at once: the music and the window go with it.
  std::fflush(stdout);
  std::_Exit(0);
}
