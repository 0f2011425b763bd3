#include "kit/config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "kit/api68/api68.h"
#include "kit_test_support.h"

namespace {

using kit_test::ScratchDir;

TEST(Config, MalformedLinesAndUnknownKeysAreIgnoredAndValuesClamped) {
  kit::Config config;
  kit::ParseConfig(
      "# a comment line\n"
      "sampling_rate = 0x5622\n"  // 22050
      "amiga_blend=070000\n"      // octal: 28672
      "  skip_time   =   12  \r\n"
      "default_time = 100000\n"   // above 86400
      "force_track = -5\n"        // below 0
      "total_time = 99999999999999999999\n"  // past any integer
      "version = 3\n"
      "colour = 12\n"             // unknown
      "skip_time 40\n"            // no '='
      "default_time = 12abc\n"    // not a whole number
      "= 5\n"
      "amiga_blend =\n",
      config);
  EXPECT_EQ(config.sampling_rate, 22050);
  EXPECT_EQ(config.amiga_blend, 28672);
  EXPECT_EQ(config.skip_time, 12);
  EXPECT_EQ(config.default_time, 86400);
  EXPECT_EQ(config.force_track, 0);
  EXPECT_EQ(config.total_time, 0x7FFFFFFF);
  EXPECT_EQ(config.version, 3);

  struct Clamp {
    const char* line;
    int kit::Config::*field;
    int expected;
  } clamps[] = {
      {"sampling_rate = 100", &kit::Config::sampling_rate, 6000},
      {"sampling_rate = 200000", &kit::Config::sampling_rate, 96000},
      {"amiga_blend = 70000", &kit::Config::amiga_blend, 65536},
      {"amiga_blend = -1", &kit::Config::amiga_blend, 0},
      {"force_track = 100", &kit::Config::force_track, 99},
      {"skip_time = -3", &kit::Config::skip_time, 0},
      {"default_time = 86401", &kit::Config::default_time, 86400},
  };
  for (const Clamp& c : clamps) {
    kit::Config clamped;
    kit::ParseConfig(c.line, clamped);
    EXPECT_EQ(clamped.*c.field, c.expected) << c.line;
  }
}

TEST(Config, MissingFilesGiveDefaultsAndTheSharedFileIsTheFallback) {
  ScratchDir user, shared;
  kit::Config config;
  config.skip_time = 99;
  EXPECT_EQ(kit::LoadConfig(user.path(), shared.path(), config), "");
  EXPECT_EQ(config.skip_time, 4);
  EXPECT_EQ(config.default_time, 180);
  EXPECT_EQ(config.sampling_rate, 44100);
  EXPECT_EQ(config.amiga_blend, 0x5000);

  kit_test::WriteText(shared.file("config.txt"), "default_time = 60\n");
  EXPECT_EQ(kit::LoadConfig(user.path(), shared.path(), config), shared.file("config.txt"));
  EXPECT_EQ(config.default_time, 60);

  kit_test::WriteText(user.file("config.txt"), "skip_time = 9\n");
  EXPECT_EQ(kit::LoadConfig(user.path(), shared.path(), config), user.file("config.txt"));
  EXPECT_EQ(config.skip_time, 9);
  EXPECT_EQ(config.default_time, 180) << "the user file wins whole, the shared one is not read";
}

TEST(Config, DirectoriesComeFromTheEnvironmentUnlessGiven) {
  const char* savedHome = std::getenv("SC68_HOME");
  std::string saved = savedHome ? savedHome : "";
  setenv("SC68_HOME", "/from/env", 1);
  EXPECT_EQ(kit::UserDirectory(nullptr), "/from/env");
  EXPECT_EQ(kit::UserDirectory("/given"), "/given");
  unsetenv("SC68_HOME");
  if (const char* home = std::getenv("HOME"); home && *home) {
    EXPECT_EQ(kit::UserDirectory(nullptr), std::string(home) + "/.sc68");
  }
  if (savedHome) setenv("SC68_HOME", saved.c_str(), 1);
}

TEST(Config, SaveWritesAtomicallyOnlyIntoAnExistingDirectory) {
  ScratchDir user;
  kit::Config config;
  config.total_time = 1234;
  config.amiga_blend = 0;
  EXPECT_FALSE(kit::SaveConfig(user.file("missing"), config));
  EXPECT_FALSE(std::filesystem::exists(user.file("missing")));

  kit_test::WriteText(user.file("config.txt"), "old contents\n");
  struct stat before;
  ASSERT_EQ(stat(user.file("config.txt").c_str(), &before), 0);
  ASSERT_TRUE(kit::SaveConfig(user.path(), config));
  struct stat after;
  ASSERT_EQ(stat(user.file("config.txt").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one, not rewritten in place";
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(user.path())) ++files;
  EXPECT_EQ(files, 1) << "no temporary file left behind";

  kit::Config again;
  kit::LoadConfig(user.path(), "", again);
  EXPECT_EQ(again.total_time, 1234);
  EXPECT_EQ(again.amiga_blend, 0);
  EXPECT_EQ(again.default_time, 180);
}

}  // namespace
