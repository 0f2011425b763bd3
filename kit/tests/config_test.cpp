#include "kit/config/config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/api68/api68.h"
#include "kit_test_support.h"

namespace {

using kit_test::ScratchDir;

TEST(Config, MalformedLinesUnknownKeysAndOutOfRangeValuesAreIgnored) {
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
      "; force_track = 7\n"       // a comment too
      "amiga_blend =\n",
      config);
  EXPECT_EQ(config.sampling_rate, 22050);
  EXPECT_EQ(config.amiga_blend, 28672);
  EXPECT_EQ(config.skip_time, 12);
  EXPECT_EQ(config.default_time, 180);
  EXPECT_EQ(config.force_track, 0);
  EXPECT_EQ(config.total_time, 0);
  EXPECT_EQ(config.version, 3);

  // A value outside its key's range is refused, not bent into the range:
  // default_time = -5 must not turn into 0, "never ends".
  struct Refused {
    const char* line;
    int kit::Config::*field;
  } refused[] = {
      {"sampling_rate = 100", &kit::Config::sampling_rate},
      {"sampling_rate = 200000", &kit::Config::sampling_rate},
      {"amiga_blend = 70000", &kit::Config::amiga_blend},
      {"amiga_blend = -1", &kit::Config::amiga_blend},
      {"force_track = 100", &kit::Config::force_track},
      {"skip_time = -3", &kit::Config::skip_time},
      {"default_time = 86401", &kit::Config::default_time},
      {"default_time = -5", &kit::Config::default_time},
      {"version = -1", &kit::Config::version},
  };
  const kit::Config defaults;
  for (const Refused& c : refused) {
    kit::Config parsed;
    kit::ParseConfig(c.line, parsed);
    EXPECT_EQ(parsed.*c.field, defaults.*c.field) << c.line;
  }
  kit::Config edges;
  kit::ParseConfig("sampling_rate = 6000\ndefault_time = 86400\namiga_blend = 0x8000 # half\ntotal_time = 2147483647", edges);
  EXPECT_EQ(edges.sampling_rate, 6000);
  EXPECT_EQ(edges.default_time, 86400);
  EXPECT_EQ(edges.amiga_blend, 0x8000) << "a comment may follow the value";
  EXPECT_EQ(edges.total_time, 0x7FFFFFFF);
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

ino_t Inode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t Mode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The user's file comes back as written: comments, unknown keys, blank lines,
// its line ends, values the kit did not understand and its permissions; only a
// value that changed is rewritten, in place, and a changed key the file does
// not name is added at its end.
TEST(Config, SaveChangesOnlyTheValuesThatChanged) {
  ScratchDir user;
  const std::string path = user.file("config.txt");
  const std::string written =
      "# my settings, keep them\r\n"
      "\n"
      "amiga_blend = half    # not a number: the kit keeps its default\n"
      "default_time = -5\n"
      "colour = 12\n"
      "  total_time =  10   # seconds\r\n"
      "skip_time = 0x10";  // no newline at the end
  kit_test::WriteText(path, written);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);

  kit::Config config;
  ASSERT_EQ(kit::LoadConfig(user.path(), "", config), path);
  EXPECT_EQ(config.amiga_blend, 0x5000);
  EXPECT_EQ(config.default_time, 180);
  EXPECT_EQ(config.skip_time, 16);
  const kit::Config asRead = config;

  // Nothing changed: the file is not touched at all.
  const ino_t untouched = Inode(path);
  ASSERT_TRUE(kit::SaveConfig(user.path(), config, asRead));
  EXPECT_EQ(kit_test::ReadText(path), written);
  EXPECT_EQ(Inode(path), untouched);

  config.total_time = 13;
  config.force_track = 2;
  ASSERT_TRUE(kit::SaveConfig(user.path(), config, asRead));
  EXPECT_EQ(kit_test::ReadText(path),
            "# my settings, keep them\r\n"
            "\n"
            "amiga_blend = half    # not a number: the kit keeps its default\n"
            "default_time = -5\n"
            "colour = 12\n"
            "  total_time =  13   # seconds\r\n"
            "skip_time = 0x10\n"
            "force_track = 2\n");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_NE(Inode(path), untouched) << "written through a temporary file";

  // A NUL inside a value is not the value's end: the line is not understood, so it
  // neither sets the key nor is rewritten. Of a key given twice, the last line
  // understood counts, and only that line takes the new value.
  const struct {
    const char* name;
    std::string text;
    int64_t read;          // total_time as read
    std::string rewritten;  // the text after total_time became 20
  } odd[] = {
      {"a NUL in the value", std::string("total_time = 7\0garbage\n", 23), 0,
       std::string("total_time = 7\0garbage\n", 23)},
      {"a key twice", "total_time = 5\ntotal_time = 9\n", 9, "total_time = 5\ntotal_time = 20\n"},
      {"a key twice, the last not understood", "total_time = 5\ntotal_time = x\n", 5,
       "total_time = 20\ntotal_time = x\n"},
  };
  for (const auto& c : odd) {
    SCOPED_TRACE(c.name);
    kit::Config read;
    kit::ParseConfig(c.text, read);
    EXPECT_EQ(read.total_time, c.read);
    kit::Config played = read;
    played.total_time = 20;
    EXPECT_EQ(kit::UpdateConfigText(c.text, read, played), c.rewritten);
  }

  // A changed setting whose line the kit could not read leaves that line alone.
  config = asRead;
  config.amiga_blend = 0;
  config.default_time = 60;
  const std::string before = kit_test::ReadText(path);
  EXPECT_EQ(kit::UpdateConfigText(before, asRead, config), before);
}

// Only a regular file of modest size is read: a link to an endless device or
// a FIFO neither exhausts memory nor blocks, and neither is replaced at shutdown.
TEST(Config, OnlyRegularFilesOfModestSizeAreRead) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"too large", [](const std::string& p) {
         kit_test::WriteText(p, "skip_time = 9\n" + std::string(kit::kMaxConfigBytes, '#'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir user, shared;
    const std::string path = user.file("config.txt");
    c.make(path);
    kit_test::WriteText(shared.file("config.txt"), "default_time = 60\n");
    kit::Config config;
    EXPECT_EQ(kit::LoadConfig(user.path(), shared.path(), config), shared.file("config.txt"));
    EXPECT_EQ(config.default_time, 60);
    EXPECT_EQ(config.skip_time, 4);

    struct stat before, after;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    config.total_time = 5;
    EXPECT_FALSE(kit::SaveConfig(user.path(), config));
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  ScratchDir user;
  kit_test::WriteText(user.file("config.txt"), "skip_time = 9\n" + std::string(kit::kMaxConfigBytes - 14, '#'));
  kit::Config config;
  EXPECT_EQ(kit::LoadConfig(user.path(), "", config), user.file("config.txt")) << "exactly the limit is read";
  EXPECT_EQ(config.skip_time, 9);
}

// A link to the user's real file is followed: the file is rewritten, the link stays.
TEST(Config, SaveThroughALinkKeepsTheLink) {
  ScratchDir user, elsewhere;
  kit_test::WriteText(elsewhere.file("real.txt"), "# mine\ntotal_time = 1\n");
  ASSERT_EQ(symlink(elsewhere.file("real.txt").c_str(), user.file("config.txt").c_str()), 0);
  kit::Config config;
  kit::LoadConfig(user.path(), "", config);
  const kit::Config asRead = config;
  config.total_time = 2;
  ASSERT_TRUE(kit::SaveConfig(user.path(), config, asRead));
  struct stat link;
  ASSERT_EQ(lstat(user.file("config.txt").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(kit_test::ReadText(elsewhere.file("real.txt")), "# mine\ntotal_time = 2\n");
}

// Temporary files of interrupted writes do not pile up: a save removes those
// whose writer is gone or that are too old to be a write under way.
TEST(Config, SaveRemovesStaleTemporaryFiles) {
  ScratchDir user;
  pid_t gone = 4000000;
  while (gone > 2 && !(kill(gone, 0) != 0 && errno == ESRCH)) --gone;
  const pid_t alive = getppid();
  auto temporary = [&](pid_t pid) { return user.file("config.txt.tmp" + std::to_string(pid)); };
  kit_test::WriteText(temporary(gone), "half a fi");
  kit_test::WriteText(temporary(alive), "a write under way");
  kit_test::WriteText(temporary(1), "an old one");
  const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimes(temporary(1).c_str(), hourAgo), 0);
  kit_test::WriteText(user.file("config.txt.tmpnotes"), "not ours");

  kit::Config config;
  config.total_time = 7;
  ASSERT_TRUE(kit::SaveConfig(user.path(), config));
  EXPECT_FALSE(std::filesystem::exists(temporary(gone)));
  EXPECT_FALSE(std::filesystem::exists(temporary(1)));
  EXPECT_TRUE(std::filesystem::exists(temporary(alive)));
  EXPECT_TRUE(std::filesystem::exists(user.file("config.txt.tmpnotes")));
  EXPECT_FALSE(std::filesystem::exists(temporary(getpid())));
}

}  // namespace
