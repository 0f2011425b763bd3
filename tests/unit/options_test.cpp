#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/options.h"
#include "content/content_data.h"
#include "content/issue_names.h"

namespace {

struct Case {
  std::vector<const char*> arguments;  // after the program's name
  bool start;
  int32_t exitStatus;
  bool windowed;
  bool noSound;
  const char* error;  // the whole message on standard error
};

// The messages as the cases write them, for a program called "veldrune" (issue 22's),
// with the name of the program this build makes.
std::string Named(std::string text) {
  for (size_t at = text.find("veldrune"); at != std::string::npos; at = text.find("veldrune", at + 1)) {
    text.replace(at, 8, kProgramName);
    at += std::strlen(kProgramName) - 1;
  }
  return text;
}

OptionsOutcome Read(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {"veldrune"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  startOptions = StartOptions{};
  return ReadOptions(int32_t(argv.size()), argv.data());
}

TEST(OptionsTest, EachCommandLineGivesItsStartOrItsFault) {
  const Case cases[] = {
      {{}, true, 0, false, false, ""},
      {{"--window"}, true, 0, true, false, ""},
      {{"--fullscreen"}, true, 0, false, false, ""},
      {{"--window", "--fullscreen"}, true, 0, false, false, ""},
      {{"--fullscreen", "--window"}, true, 0, true, false, ""},
      {{"--no-sound"}, true, 0, false, true, ""},
      {{"--no-sound", "--window", "--"}, true, 0, true, true, ""},
      {{"--bogus"}, false, 2, false, false, "veldrune: unknown option '--bogus'; see 'veldrune --help'\n"},
      {{"--bogus=3"}, false, 2, false, false, "veldrune: unknown option '--bogus'; see 'veldrune --help'\n"},
      {{"-h"}, false, 2, false, false, "veldrune: unknown option '-h'; see 'veldrune --help'\n"},
      {{"-"}, false, 2, false, false, "veldrune: unknown option '-'; see 'veldrune --help'\n"},
      {{"--win"}, false, 2, false, false, "veldrune: unknown option '--win'; see 'veldrune --help'\n"},
      {{"--window=yes"}, false, 2, false, false, "veldrune: option '--window' takes no value; see 'veldrune --help'\n"},
      {{"issue.txt"}, false, 2, false, false, "veldrune: unexpected argument 'issue.txt'; see 'veldrune --help'\n"},
      {{"--", "--window"}, false, 2, false, false, "veldrune: unexpected argument '--window'; see 'veldrune --help'\n"},
      {{""}, false, 2, false, false, "veldrune: unexpected argument ''; see 'veldrune --help'\n"},
      // The message stays one line: control characters are shown escaped.
      {{"two\nlines\x1b[2J"}, false, 2, false, false,
       "veldrune: unexpected argument 'two\\nlines\\x1B[2J'; see 'veldrune --help'\n"},
      // The reading stops at the first fault or answer.
      {{"--window", "--bogus", "--help"}, false, 2, true, false, "veldrune: unknown option '--bogus'; see 'veldrune --help'\n"},
      {{"--version", "--bogus"}, false, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.arguments) line += std::string(" [") + a + "]";
    SCOPED_TRACE("veldrune" + line);
    const OptionsOutcome outcome = Read(c.arguments);
    EXPECT_EQ(outcome.start, c.start);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    EXPECT_EQ(startOptions.windowed, c.windowed);
    EXPECT_EQ(startOptions.noSound, c.noSound);
    EXPECT_EQ(outcome.error, Named(c.error));
    if (c.exitStatus == 2 || c.start) {
      EXPECT_EQ(outcome.output, "");
    }
  }
}

TEST(OptionsTest, HelpAndVersionAnswerOnStandardOutput) {
  OptionsOutcome help = Read({"--help"});
  EXPECT_FALSE(help.start);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.output, OptionsHelp());
  EXPECT_EQ(help.error, "");
  EXPECT_EQ(help.output.rfind(Named("Usage: veldrune [OPTION]...\n"), 0), 0u);
  // One aligned line per option: the descriptions start in one column.
  size_t column = std::string::npos;
  for (const char* option : {"--help", "--version", "--window", "--fullscreen", "--no-sound"}) {
    const size_t at = help.output.find(std::string("\n  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option;
    const size_t text = help.output.find_first_not_of(' ', at + 3 + std::string(option).size());
    if (column == std::string::npos) column = text - at;
    EXPECT_EQ(text - at, column) << option;
  }

  OptionsOutcome version = Read({"--version"});
  EXPECT_FALSE(version.start);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(version.output, std::regex(Named("veldrune [0-9]+\\.[0-9]+ \\(") + kIssueTitle + "\\)\n")))
      << version.output;
}

}  // namespace

namespace {

// The reader's options: each recorded, none changing the others; a bad --export refused.
TEST(OptionsTest, ReaderOptionsAreRecorded) {
  OptionsOutcome outcome = Read({"--calm", "--export", "out dir", "--high-contrast"});
  EXPECT_TRUE(outcome.start);
  EXPECT_TRUE(startOptions.calm);
  EXPECT_TRUE(startOptions.highContrast);
  EXPECT_EQ(startOptions.exportDirectory, "out dir");
  EXPECT_FALSE(startOptions.windowed);
  outcome = Read({"--export=x"});
  EXPECT_EQ(startOptions.exportDirectory, "x");
  EXPECT_FALSE(startOptions.calm);
  outcome = Read({"--export"});
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.error, Named("veldrune: option '--export' needs a value (DIR); see 'veldrune --help'\n"));
  // An option where the folder should be is not taken for one; written with '=' it is.
  outcome = Read({"--export", "--window"});
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_FALSE(startOptions.windowed);
  EXPECT_EQ(outcome.error,
            Named("veldrune: option '--export' needs a value (DIR), not the option '--window' (for that name, write "
                  "'--export=--window'); see 'veldrune --help'\n"));
  outcome = Read({"--export=--window"});
  EXPECT_TRUE(outcome.start);
  EXPECT_EQ(startOptions.exportDirectory, "--window");
  outcome = Read({"--export", "./--window"});
  EXPECT_EQ(startOptions.exportDirectory, "./--window");
  outcome = Read({"--export="});
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.error, Named("veldrune: '--export' needs a folder; see 'veldrune --help'\n"));
  outcome = Read({});
  EXPECT_TRUE(startOptions.exportDirectory.empty());
  EXPECT_FALSE(startOptions.calm || startOptions.highContrast);
  for (const char* option : {"--calm", "--high-contrast", "--export DIR"})
    EXPECT_NE(OptionsHelp().find(std::string("\n  ") + option + " "), std::string::npos) << option;
}

// --preview takes an issue folder: one that is missing, not a folder or empty is
// refused once, by name; with --export it is refused whichever comes first.
TEST(OptionsTest, PreviewNeedsAnIssueFolderAndNoExport) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("veldrune-options-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "issue" / "sections");
  std::ofstream(dir / "issue" / "ticker.txt") << "news\n";
  std::ofstream(dir / "plain") << "x\n";
  const std::string d = dir.string();
  const struct {
    std::vector<std::string> arguments;
    const char* error;  // after "veldrune: ", before "; see 'veldrune --help'"
  } cases[] = {
      {{"--preview", d + "/issue"}, ""},
      {{"--preview", d + "/missing"}, "--preview 'D/missing': there is no such folder"},
      {{"--preview", d + "/plain"}, "--preview 'D/plain': it is not a folder"},
      {{"--preview", d + "/plain/x"}, "--preview 'D/plain/x': there is no such folder"},
      {{"--preview", d + "/empty"},
       "--preview 'D/empty': it holds none of an issue's texts (sections/01.txt .. 13.txt, ticker.txt, scroller.txt, "
       "titles.txt)"},
      {{"--preview", d + "/issue", "--export", d + "/out"}, "'--preview' and '--export' cannot be given together"},
      {{"--export=" + d + "/out", "--window", "--preview=" + d + "/issue"},
       "'--preview' and '--export' cannot be given together"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> arguments;
    std::string line;
    for (const std::string& a : c.arguments) {
      arguments.push_back(a.c_str());
      line += " [" + a + "]";
    }
    SCOPED_TRACE("veldrune" + line);
    const OptionsOutcome outcome = Read(arguments);
    std::string expected = c.error;
    if (expected.empty()) {
      EXPECT_TRUE(outcome.start);
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(startOptions.previewDirectory, c.arguments[1]);
      continue;
    }
    for (size_t at = expected.find("'D/"); at != std::string::npos; at = expected.find("'D/", at + 1))
      expected.replace(at + 1, 1, d);
    EXPECT_FALSE(outcome.start);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.error, Named("veldrune: ") + expected + Named("; see 'veldrune --help'\n"));
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  fs::remove_all(dir);
}

}  // namespace
