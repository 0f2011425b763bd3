// The command line. Started without options the magazine runs as it always has;
// every option is listed once, in kProgramOptions, which --help prints.
#pragma once
#include <cstdint>
#include <string>

struct ProgramOptions {
  std::string exportDirectory;  // --export DIR: write the issue as text and HTML, then end
  bool calm = false;            // --calm: no drifting colours, instant section changes, a still ticker
  bool highContrast = false;    // --high-contrast: inks of at least 7:1 against their backgrounds
  bool help = false;            // --help
};

extern ProgramOptions programOptions;

struct OptionDescription {
  const char* name;
  const char* argument;  // nullptr when the option takes none
  const char* help;
};

extern const OptionDescription kProgramOptions[];
extern const int32_t kProgramOptionCount;

// Reads argv[1..argc-1] into programOptions. Returns 0, or -1 with `error` naming
// the option that is unknown or lacks its argument.
int32_t ParseOptions(int argc, const char* const* argv, std::string& error);

// The usage text --help prints.
std::string UsageText();
