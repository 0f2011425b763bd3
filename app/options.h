// The command line. Started without options the magazine does what it always did:
// it takes the whole screen, asks nothing and plays its music. Each option changes
// one thing about the start, and every option is one row of the table in
// app/options.cpp.
//
// Adding an option:
//   1. a field in StartOptions below, its default the start without options;
//   2. a row in kOptionTable (app/options.cpp): the name, the placeholder of its value
//      when it takes one ("--name VALUE" and "--name=VALUE" both work; a value that
//      begins with '-' only in the second form), its line for
//      --help, and the procedure that records it in startOptions (or that answers at
//      once, as --help does);
//   3. read the field where the start-up or the loops need it;
//   4. describe it in the manual page (packaging/veldrune.6) and the README's option
//      list. tests/e2e/test_options.sh checks the effect of each option through the
//      real binary, and that every option --help lists has its entry in the manual
//      and the README; add the new option's effect there and its faults to the
//      table of tests/unit/options_test.cpp (the first option with a value brings
//      the first cases of "--name VALUE" and "--name=VALUE").
#pragma once
#include <cstdint>
#include <string>

struct StartOptions {
  bool windowed = false;  // --window, --fullscreen: an 800 x 600 window instead of full screen
  bool noSound = false;   // --no-sound: no audio device is opened
  std::string exportDirectory;  // --export DIR: write the issue as text and HTML into DIR, then end
  bool calm = false;            // --calm: still colours, instant section changes, a ticker that waits
  bool highContrast = false;    // --high-contrast: inks of at least 7:1 against their backgrounds
  std::string previewDirectory;  // --preview DIR: the reader on DIR's texts, read and watched at run time
};

extern StartOptions startOptions;

// What the command line asks for: start the magazine with startOptions, or end at once
// with exitStatus (0 after --help or --version, 2 after a fault) once `output` has gone
// to standard output and `error` (one line, when not empty) to standard error.
struct OptionsOutcome {
  bool start = true;
  int32_t exitStatus = 0;
  std::string output;
  std::string error;
};

constexpr int32_t kUsageExitStatus = 2;

// Reads argv[1..argc-1] from the left and records each option in startOptions. The
// first option that answers at once (--help, --version) or the first fault ends the
// reading; of --window and --fullscreen, the last one given counts.
OptionsOutcome ReadOptions(int32_t argc, const char* const* argv);

// The --help text: usage, one line per row of the table.
std::string OptionsHelp();
