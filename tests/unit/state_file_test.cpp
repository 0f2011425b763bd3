// The resume state file: written and read back, and every kind of bad file ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/state_file.h"
#include "content/issue_names.h"

namespace {

namespace fs = std::filesystem;

class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("veldrune-state-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    path = (dir / "veldrune" / kStateFileName).string();
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteRaw(const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path dir;
  std::string path;
};

TEST_F(StateFileTest, WrittenStateReadsBackAndReplacesTheOld) {
  const ResumeState first{5, 1200, 3, 1, 4};
  ASSERT_TRUE(SaveResumeState(path, first));  // creates the folders on the way
  ResumeState read;
  ASSERT_TRUE(LoadResumeState(path, read));
  EXPECT_EQ(read, first);
  const ResumeState second{13, 1, 1, 0, 8};
  ASSERT_TRUE(SaveResumeState(path, second));
  ASSERT_TRUE(LoadResumeState(path, read));
  EXPECT_EQ(read, second);
  // Nothing of the atomic write is left behind.
  EXPECT_FALSE(fs::exists(path + ".new"));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

// The file names its issue; a file of the older form, which names none, is read as
// this issue's.
TEST_F(StateFileTest, TheFileNamesItsIssueAndTheOlderFormIsStillRead) {
  const std::string text = FormatResumeState(ResumeState{5, 1200, 3, 1, 4});
  EXPECT_EQ(text.substr(0, text.find("section")), "veldrune-state 2\nissue " + std::string(kIssueNumber) + "\n");
  WriteRaw("veldrune-state 1\nsection 5\nline 1200\ntune 3\nsound-off 1\nvolume 4\nend\n");
  ResumeState read;
  ASSERT_TRUE(LoadResumeState(path, read));
  EXPECT_EQ(read, (ResumeState{5, 1200, 3, 1, 4}));
}

TEST_F(StateFileTest, BadFilesAreIgnoredAndLeaveTheStateAlone) {
  const std::string good = FormatResumeState(ResumeState{7, 30, 2, 0, 6});
  std::string oversized = good;
  oversized.insert(oversized.size() - 4, std::string(2000, ' '));
  std::string damaged = good;
  damaged[damaged.find("tune 2")] = 'x';
  std::string nonNumber = good;
  nonNumber.replace(nonNumber.find("line 30"), 7, "line 3O");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated mid-line", good.substr(0, good.size() / 2)},
      {"truncated before end", good.substr(0, good.find("end"))},
      {"missing final newline", good.substr(0, good.size() - 1)},
      {"oversized", oversized},
      {"huge", std::string(1 << 20, 'a')},
      {"damaged name", damaged},
      {"damaged number", nonNumber},
      {"section out of range", FormatResumeState(ResumeState{14, 1, 1, 0, 8})},
      {"volume zero", FormatResumeState(ResumeState{1, 1, 1, 0, 0})},
      {"sound 2", FormatResumeState(ResumeState{1, 1, 1, 2, 8})},
      {"foreign text", "[Settings]\nvolume=3\n"},
      {"foreign version", "veldrune-state 3\n" + good.substr(good.find('\n') + 1)},
      {"another issue's", std::string(good).replace(good.find("issue ") + 6, std::strlen(kIssueNumber), "9" + std::string(kIssueNumber))},
      {"no issue named", std::string(good).erase(good.find("issue "), good.find("section") - good.find("issue "))},
      {"the older form naming an issue", "veldrune-state 1\n" + good.substr(good.find('\n') + 1)},
      {"binary", std::string("\x7f" "ELF\0\0\x01\xff\n", 9)},
      {"extra line", good + "tune 4\n"},
      {"number overflow", "veldrune-state 1\nsection 99999999999999999999\nline 1\ntune 1\nsound-off 0\nvolume 8\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(c.bytes);
    ResumeState state{2, 2, 2, 1, 2};
    EXPECT_FALSE(LoadResumeState(path, state));
    EXPECT_EQ(state, (ResumeState{2, 2, 2, 1, 2}));
  }
  fs::remove(path);
  ResumeState state;
  EXPECT_FALSE(LoadResumeState(path, state));  // missing
  fs::create_directories(path);                 // a folder where the file should be
  EXPECT_FALSE(LoadResumeState(path, state));
  EXPECT_FALSE(SaveResumeState(path, ResumeState{}));
  EXPECT_TRUE(fs::is_directory(path));
  // A FIFO, or a link to one, is not waited on (nothing will ever write to it).
  fs::remove(path);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, path}) {
    if (name == path) fs::create_symlink(fifo, path);
    EXPECT_FALSE(LoadResumeState(name, state)) << name;
  }
  // Written, the state replaces the link and the FIFO stays as it was.
  EXPECT_TRUE(SaveResumeState(path, ResumeState{}));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
