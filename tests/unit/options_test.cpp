// The command line: every option of the table is read, and a bad one is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

int32_t Parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "veldrune");
  return ParseOptions(int(args.size()), args.data(), error);
}

TEST(Options, NoneLeavesTheMagazineAsItIs) {
  std::string error;
  ASSERT_EQ(Parse({}, error), 0);
  EXPECT_TRUE(programOptions.exportDirectory.empty());
  EXPECT_FALSE(programOptions.calm);
  EXPECT_FALSE(programOptions.highContrast);
  EXPECT_FALSE(programOptions.help);
}

TEST(Options, EachOptionIsRead) {
  std::string error;
  ASSERT_EQ(Parse({"--calm", "--export", "out dir", "--high-contrast"}, error), 0);
  EXPECT_EQ(programOptions.exportDirectory, "out dir");
  EXPECT_TRUE(programOptions.calm);
  EXPECT_TRUE(programOptions.highContrast);
  ASSERT_EQ(Parse({"--export=x"}, error), 0);
  EXPECT_EQ(programOptions.exportDirectory, "x");
  EXPECT_FALSE(programOptions.calm);  // every parse starts afresh
  ASSERT_EQ(Parse({"--help"}, error), 0);
  EXPECT_TRUE(programOptions.help);
}

TEST(Options, BadOptionsAreRefusedByName) {
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--export"}, "--export needs a folder"},
      {{"--export="}, "--export needs a folder"},
      {{"--calmer"}, "unknown option --calmer"},
      {{"calm"}, "unknown option calm"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Parse(c.args, error), -1);
    EXPECT_EQ(error, c.says);
  }
}

TEST(Options, UsageListsEveryOptionWithin79Columns) {
  const std::string usage = UsageText();
  for (int32_t i = 0; i < kProgramOptionCount; ++i)
    EXPECT_NE(usage.find(std::string("  ") + kProgramOptions[i].name), std::string::npos);
  size_t start = 0;
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 79u);
    start = end + 1;
  }
}

}  // namespace
