#include "app/options.h"

#include <algorithm>
#include <iterator>

#include "content/content_data.h"
#include "content/issue_names.h"
#include "platform/file_io.h"
#include "reader/preview.h"

#ifndef VELDRUNE_VERSION
#error "VELDRUNE_VERSION must hold the program's version (the build sets it)"
#endif

StartOptions startOptions;

namespace {

struct OptionRow {
  const char* name;   // as typed, with its two dashes
  const char* value;  // the placeholder of its value, or nullptr when it takes none
  const char* help;   // its line in --help
  // Records the option (its value, or nullptr) in startOptions; or answers at once by
  // setting outcome.start to false; or names what is wrong with its value in
  // outcome.error ("'--name' needs ..."), which ends the reading with status 2.
  void (*take)(const char* value, OptionsOutcome& outcome);
};

void ShowHelp(const char*, OptionsOutcome& outcome) {
  outcome.start = false;
  outcome.output = OptionsHelp();
}

void ShowVersion(const char*, OptionsOutcome& outcome) {
  outcome.start = false;
  outcome.output = std::string(kProgramName) + " " + VELDRUNE_VERSION + " (" + kIssueTitle + ")\n";
}

void TakeWindow(const char*, OptionsOutcome&) { startOptions.windowed = true; }
void TakeFullScreen(const char*, OptionsOutcome&) { startOptions.windowed = false; }
void TakeNoSound(const char*, OptionsOutcome&) { startOptions.noSound = true; }
void TakeExport(const char* value, OptionsOutcome& outcome) {
  if (value[0] == '\0') {
    outcome.error = "'--export' needs a folder";
    return;
  }
  startOptions.exportDirectory = value;
}
// An argument as a message shows it: on one line, and cut when very long.
std::string Shown(const std::string& argument) { return MessageField(argument, 80); }

void TakePreview(const char* value, OptionsOutcome& outcome) {
  if (value[0] == '\0') {
    outcome.error = "'--preview' needs an issue folder";
    return;
  }
  // A mistyped folder is said once, here, rather than as a fault of each of its texts.
  const std::string fault = PreviewFolderFault(value);
  if (!fault.empty()) {
    outcome.error = "--preview '" + Shown(value) + "': " + fault;
    return;
  }
  startOptions.previewDirectory = value;
}
void TakeCalm(const char*, OptionsOutcome&) { startOptions.calm = true; }
void TakeHighContrast(const char*, OptionsOutcome&) { startOptions.highContrast = true; }

const OptionRow kOptionTable[] = {
    {"--help", nullptr, "show this help and end", ShowHelp},
    {"--version", nullptr, "show the program's version and its issue, and end", ShowVersion},
    {"--window", nullptr, "start in an 800 x 600 window; its close button ends the program", TakeWindow},
    {"--fullscreen", nullptr, "start full screen (the default)", TakeFullScreen},
    {"--no-sound", nullptr, "play nothing: no audio device is opened", TakeNoSound},
    {"--calm", nullptr, "no drifting colours, instant section changes, a still ticker", TakeCalm},
    {"--high-contrast", nullptr, "inks, glows and marks of at least 7:1 contrast", TakeHighContrast},
    {"--export", "DIR", "write the issue as text and one HTML page into DIR, and end", TakeExport},
    {"--preview", "DIR", "read the issue folder DIR's texts as they are saved (for editors)", TakePreview},
};

std::string Usage(const std::string& fault) {
  return std::string(kProgramName) + ": " + fault + "; see '" + kProgramName + " --help'\n";
}

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : kOptionTable) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

std::string OptionsHelp() {
  std::string text = std::string("Usage: ") + kProgramName + " [OPTION]...\n" + kIssueTitle +
                     ", a demoscene disk magazine: an intro, then thirteen sections\n"
                     "to read while tracker tunes play. Without options it takes the whole screen\n"
                     "and plays its music.\n\nOptions:\n";
  size_t width = 0;
  std::string names[std::size(kOptionTable)];
  for (size_t i = 0; i < std::size(kOptionTable); ++i) {
    names[i] = kOptionTable[i].name;
    if (kOptionTable[i].value) names[i] += std::string(" ") + kOptionTable[i].value;
    width = std::max(width, names[i].size());
  }
  for (size_t i = 0; i < std::size(kOptionTable); ++i) {
    text += "  " + names[i] + std::string(width - names[i].size() + 3, ' ') + kOptionTable[i].help + "\n";
  }
  text += std::string("\nThe keys, the files and the environment: man ") + kProgramName + "\n";
  return text;
}

OptionsOutcome ReadOptions(int32_t argc, const char* const* argv) {
  OptionsOutcome outcome;
  auto fail = [&outcome](const std::string& fault) {
    outcome.start = false;
    outcome.exitStatus = kUsageExitStatus;
    outcome.output.clear();
    outcome.error = Usage(fault);
    return outcome;
  };
  bool optionsEnded = false;
  for (int32_t i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded) return fail("unexpected argument '" + Shown(argument) + "'");
    if (argument == "--") {  // the end of the options: the program takes nothing after it
      optionsEnded = true;
      continue;
    }
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      if (!argument.empty() && argument[0] == '-') return fail("unknown option '" + Shown(argument) + "'");
      return fail("unexpected argument '" + Shown(argument) + "'");
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionRow* row = FindOption(name);
    if (!row) return fail("unknown option '" + Shown(name) + "'");
    std::string value;
    const char* given = nullptr;
    if (row->value) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
        // The next word looks like an option: a forgotten value, taken for one only when
        // written so that it cannot be meant otherwise (--name=-x, or ./-x for a path).
        if (!value.empty() && value[0] == '-')
          return fail("option '" + name + "' needs a value (" + row->value + "), not the option '" + Shown(value) +
                      "' (for that name, write '" + name + "=" + Shown(value) + "')");
      } else {
        return fail("option '" + name + "' needs a value (" + row->value + ")");
      }
      given = value.c_str();
    } else if (equals != std::string::npos) {
      return fail("option '" + name + "' takes no value");
    }
    row->take(given, outcome);
    if (!outcome.error.empty()) return fail(outcome.error);
    if (!outcome.start) return outcome;
  }
  // --export writes the built-in issue; the preview's texts are for the screen.
  if (!startOptions.previewDirectory.empty() && !startOptions.exportDirectory.empty())
    return fail("'--preview' and '--export' cannot be given together");
  return outcome;
}
