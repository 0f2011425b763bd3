#include "app/options.h"

#include <algorithm>
#include <string_view>

ProgramOptions programOptions;

const OptionDescription kProgramOptions[] = {
    {"--help", nullptr, "show this list and end"},
    {"--export", "DIR", "write the issue into DIR as plain text (a file per section, the ticker, "
                        "the scroller) and as one HTML page, then end"},
    {"--calm", nullptr, "no drifting colours, instant section changes, a still ticker until an arrow key"},
    {"--high-contrast", nullptr, "inks and marks that stand at least 7:1 against their backgrounds"},
};
const int32_t kProgramOptionCount = int32_t(sizeof kProgramOptions / sizeof kProgramOptions[0]);

int32_t ParseOptions(int argc, const char* const* argv, std::string& error) {
  programOptions = ProgramOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      programOptions.help = true;
    } else if (arg == "--calm") {
      programOptions.calm = true;
    } else if (arg == "--high-contrast") {
      programOptions.highContrast = true;
    } else if (arg == "--export" || arg.starts_with("--export=")) {
      std::string_view dir = arg.size() > 8 ? arg.substr(9) : std::string_view();
      if (arg == "--export") {
        if (i + 1 >= argc) {
          error = "--export needs a folder";
          return -1;
        }
        dir = argv[++i];
      }
      if (dir.empty()) {
        error = "--export needs a folder";
        return -1;
      }
      programOptions.exportDirectory = std::string(dir);
    } else {
      error = "unknown option " + std::string(arg);
      return -1;
    }
  }
  return 0;
}

std::string UsageText() {
  std::string text = "Usage: veldrune [OPTION]...\nThe magazine: the intro, then the issue. Options:\n";
  for (int32_t i = 0; i < kProgramOptionCount; ++i) {
    const OptionDescription& o = kProgramOptions[i];
    std::string left = std::string("  ") + o.name + (o.argument ? std::string(" ") + o.argument : std::string());
    if (left.size() < 20) left.resize(20, ' ');
    // The description wraps at word boundaries within 79 columns.
    std::string line = left;
    std::string_view rest = o.help;
    while (!rest.empty()) {
      size_t take = rest.size();
      if (line.size() + 2 + take > 79) {
        take = rest.rfind(' ', 79 - line.size() - 2);
        if (take == std::string_view::npos || take == 0) take = rest.size();
      }
      text += line + "  " + std::string(rest.substr(0, take)) + "\n";
      rest.remove_prefix(std::min(rest.size(), take + 1));
      line.assign(20, ' ');
    }
  }
  return text;
}
