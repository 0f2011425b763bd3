// --preview: an issue folder's texts read, checked and watched at run time. The
// tests write a real folder (a copy of issue 22's texts), run reader frames through
// the program's own loop and change the files between frames, as an editor would.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "reader/issue_check.h"
#include "reader/preview.h"
#include "tests/unit/reader_frame_helper.h"
#include "tests/unit/issue_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace reader_test;

constexpr const char* kIssue22 = VELDRUNE_SOURCE_DIR "/issues/22";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // A save within the same clock tick as the last one still counts as a change.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
}

// The text window's pixels.
std::vector<uint32_t> TextWindowPixels() {
  std::vector<uint32_t> out;
  for (int32_t y = kTextWindow.y; y <= kTextWindow.y + kTextWindow.height; ++y)
    for (int32_t x = kTextWindow.x; x <= kTextWindow.x + kTextWindow.width; ++x) out.push_back(Pixel(x, y));
  return out;
}

bool ViewHolds(const std::string& text) {
  for (int32_t i = 1; i <= readerState.lineCount; ++i)
    if (viewLines[i] == text) return true;
  return false;
}

// Whether the view holds `text` as one line, or wrapped over several (each continuation
// indented by four spaces).
bool ViewHoldsWrapped(const std::string& text) {
  std::string joined;
  for (int32_t i = 1; i < readerState.lineCount; ++i)
    joined += viewLines[i].rfind("    ", 0) == 0 ? viewLines[i].substr(4) : "\n" + viewLines[i];
  return (joined + "\n").find("\n" + text + "\n") != std::string::npos;
}

// A copy of issue 22's texts at `dir`, which must not exist yet.
void CopyIssueTexts(const fs::path& dir) {
  fs::create_directories(dir / "sections");
  for (const char* name : {"ticker.txt", "scroller.txt", "titles.txt"}) fs::copy_file(fs::path(kIssue22) / name, dir / name);
  for (const auto& entry : fs::directory_iterator(fs::path(kIssue22) / "sections"))
    fs::copy_file(entry.path(), dir / "sections" / entry.path().filename());
}

// Runs `check`, which answers "" when all is well and else what went wrong, where file
// permissions bind: as it is for an ordinary user; for root (whom no permission stops)
// in a child process as the user nobody, to whom the files under `own` are given first.
::testing::AssertionResult WherePermissionsBind(const fs::path& own, const std::function<std::string()>& check) {
  if (::geteuid() != 0) {
    const std::string fault = check();
    return fault.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << fault;
  }
  constexpr uid_t kNobody = 65534;
  if (::lchown(own.c_str(), kNobody, kNobody) != 0) return ::testing::AssertionFailure() << "cannot give " << own << " to nobody";
  for (const auto& entry : fs::recursive_directory_iterator(own))
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return ::testing::AssertionFailure() << "cannot chown";
  int fds[2];
  if (::pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string answer;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      answer = "cannot become the user nobody";
    } else {
      answer = check();
    }
    answer = "done\n" + answer;
    if (::write(fds[1], answer.data(), answer.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.rfind("done\n", 0) != 0)
    return ::testing::AssertionFailure() << "the check as nobody ended with status " << status << ": " << answer;
  answer.erase(0, 5);
  return answer.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << answer;
}

class PreviewTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // A short name, so that each fault fits on one line of the window.
    dir = fs::path("/tmp") / ("vp" + std::to_string(::getpid()));
    fs::remove_all(dir);
    CopyIssueTexts(dir);
  }
  void TearDown() override {
    preview = Preview{};
    sectionTitles = kSectionTitles;
    issueTitle = kIssueTitle;
    SetTuneTitles();
    // The store holds the content again that the tests after these stand on.
    tickerText = std::string(kTickerLeadingSpaces, ' ');
    BuildContent();
    UseIssue22Sections();
    fs::remove_all(dir);
  }
  // Frames until `done` holds, at most `limit`; the frames it took, or -1.
  template <typename Done>
  int32_t FramesUntil(Done done, int32_t limit) {
    for (int32_t frame = 1; frame <= limit; ++frame) {
      ReaderTestFrame();
      if (done()) return frame;
    }
    return -1;
  }
  fs::path dir;
};

TEST_F(PreviewTest, IssueTwentyTwosOwnTextsShowAsCompiledIn) {
  SKIP_UNLESS_ISSUE_22();
  static ContentStore compiled;
  compiled = contentStore;
  const std::string ticker = tickerText;
  StartPreview(dir.string());
  EXPECT_TRUE(preview.faults.empty());
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    for (int32_t i = 0; i <= kLastContentLine; ++i) {
      ASSERT_EQ(contentStore.lineText[i][s], compiled.lineText[i][s]) << "section " << s << " line " << i;
      ASSERT_EQ(contentStore.lineInk[i][s], compiled.lineInk[i][s]) << "section " << s << " line " << i;
    }
    EXPECT_STREQ(sectionTitles[s], kSectionTitles[s]);
  }
  EXPECT_EQ(tickerText, ticker);
  EXPECT_EQ(issueTitle, kIssueTitle);
}

// A fault is shown in the text window, named by file, line and column; once the file
// is saved without it, the page is back within a second, at the same section and line.
TEST_F(PreviewTest, AFaultIsShownUntilTheFixIsSavedAndThePageComesBackAtTheSameLine) {
  StartPreview(dir.string());
  readerState.currentSection = 11;
  LoadSection(11);
  readerState.shownSection = 11;
  readerState.topLine = 40;
  ReaderTestFrame();
  const std::vector<uint32_t> page = TextWindowPixels();

  const fs::path file = dir / "sections" / "11.txt";
  const std::string good = Read(file);
  std::string bad = good;
  bad.insert(bad.find('\n', bad.find('\n') + 1) + 1, std::string(81, 'x') + "\n");  // a new line 3
  Write(file, bad);
  const std::string expected = dir.string() + "/sections/11.txt:3:81: line is 81 characters; at most 80";
  ASSERT_GT(FramesUntil([&] { return ViewHolds(expected); }, 60), 0) << "the fault did not show within a second";
  ReaderTestFrame();
  const std::vector<uint32_t> faultFrame = TextWindowPixels();
  EXPECT_NE(faultFrame, page) << "the page still shows";

  // The screen shows the fault's text: the same pixels as a frame of a section that
  // holds the expected lines.
  preview.active = false;
  ShowScratchLines({"", "", "PREVIEW OF " + dir.string(),
                    "1 fault: the page shows again as soon as the files are saved without them.", "", expected});
  for (int32_t i = 1; i <= 4; ++i) contentStore.lineInk[i][kScratchSection] = 6;
  RunFrames(2);  // the first frame draws it before a short section is pinned
  preview.active = true;
  EXPECT_EQ(TextWindowPixels(), faultFrame);
  readerState.shownSection = 0;

  // Fixed and saved: back at section 11, line 40, within a second.
  Write(file, good);
  const int32_t frames = FramesUntil([] { return readerState.shownSection == 11; }, 60);
  ASSERT_GT(frames, 0) << "the page did not come back within a second";
  EXPECT_LE(frames, kPreviewPollFrames + 1);
  EXPECT_EQ(readerState.currentSection, 11);
  EXPECT_EQ(readerState.topLine, 40);
  EXPECT_TRUE(preview.faults.empty());
}

TEST_F(PreviewTest, ASavedChangeShowsAtTheSameLine) {
  StartPreview(dir.string());
  readerState.currentSection = 13;
  LoadSection(13);
  readerState.shownSection = 13;
  readerState.topLine = 100;
  const fs::path file = dir / "sections" / "13.txt";
  std::string text = Read(file);
  const size_t line100 = [&] {
    size_t at = 0;
    for (int32_t i = 1; i < 100; ++i) at = text.find('\n', at) + 1;
    return at;
  }();
  text.replace(line100, text.find('\n', line100) - line100, "EDITED LINE");
  Write(file, text);
  ASSERT_GT(FramesUntil([] { return viewLines[100] == "EDITED LINE"; }, 60), 0);
  EXPECT_EQ(readerState.topLine, 100);
  EXPECT_EQ(readerState.shownSection, 13);
}

// Files that cannot be read, or are no text of an issue, are faults with their reason.
TEST_F(PreviewTest, MissingUnreadableHugeAndBinaryFilesAreFaultsWithTheirReason) {
  fs::remove(dir / "sections" / "02.txt");
  fs::remove(dir / "sections" / "03.txt");
  fs::create_directory(dir / "sections" / "03.txt");
  Write(dir / "sections" / "04.txt", std::string(kIssueFileMaxBytes + 10, 'a'));
  Write(dir / "ticker.txt", std::string("news\nmore\0news\n", 15));
  StartPreview(dir.string());
  ReaderTestFrame();
  const std::string d = dir.string();
  for (const std::string& expected : {
           d + "/sections/02.txt: cannot read the file: there is no such file",
           d + "/sections/03.txt: cannot read the file: it is a folder, not a file",
           d + "/sections/04.txt: the file is over 2048 KiB; no text of an issue is that big",
           d + "/ticker.txt:2:5: a binary file (a NUL byte here), not UTF-8 text",
       }) {
    bool found = false;
    for (const IssueFault& fault : preview.faults.listed) found = found || FaultText(fault).rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << "no fault " << expected;
  }
  EXPECT_EQ(readerState.shownSection, 0) << "the fault page is shown";
  EXPECT_TRUE(ViewHolds(d + "/sections/02.txt: cannot read the file: there is no such file"));
}


TEST_F(PreviewTest, ASectionChosenWhileFaultsRemainShowsTheFaults) {
  Write(dir / "titles.txt", "issue: X\n");
  StartPreview(dir.string());
  ASSERT_FALSE(preview.faults.empty());
  StartSectionTransition(4);
  RunFrames(120);
  EXPECT_EQ(readerState.currentSection, 4);
  EXPECT_EQ(readerState.shownSection, 0);
}

TEST(FaultPage, LongFaultsWrapAtTheWindowsWidthAndForeignCharactersShowAsQuestionMarks) {
  IssueFaults faults;
  faults.Add({"d/\xC3\xA9.txt", 3, 0, std::string(100, 'm')});
  const std::vector<std::string> lines = FaultPageLines("d", faults);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "") << "line 1 of a section only shows its bottom row";
  EXPECT_EQ(lines[2], "1 fault: the page shows again as soon as the files are saved without them.");
  EXPECT_EQ(lines[4], "d/??.txt:3: " + std::string(68, 'm'));
  EXPECT_EQ(lines[5], "    " + std::string(32, 'm'));
  for (const std::string& line : lines) EXPECT_LE(line.size(), size_t(kLineMaxChars));
}

// A folder or file that cannot be read says why, once: a folder that is gone, not a
// folder or empty is one fault, not one a text; a refused permission or a link loop is
// the system's reason. Each is noticed within a second, and so is its fix, a change of
// permissions alone included.
TEST_F(PreviewTest, BrokenFoldersAndFilesSayWhyAndTheirFixIsNoticedWithinASecond) {
  using Change = std::function<void(const fs::path&)>;
  auto insertLine2 = [](const fs::path& file, const std::string& line) {
    std::string text = Read(file);
    text.insert(text.find('\n') + 1, line + "\n");
    Write(file, text);
  };
  auto restore = [](const char* name) {
    return [name](const fs::path& d) {
      fs::remove(d / name);
      fs::copy_file(fs::path(kIssue22) / name, d / name);
    };
  };
  const Change recopy = [](const fs::path& d) {
    fs::remove_all(d);
    CopyIssueTexts(d);
  };
  const std::string titles = Read(fs::path(kIssue22) / "titles.txt");
  const std::string composerLine =
      std::to_string(std::count(titles.begin(), titles.begin() + std::ptrdiff_t(titles.find("composer 1: ")), '\n') + 1);
  std::vector<std::string> sectionsDenied;
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    char name[64];
    std::snprintf(name, sizeof name, "D/sections/%02d.txt: cannot read the file: permission denied", s);
    sectionsDenied.push_back(name);
  }
  const struct {
    const char* name;
    Change breakIt;
    std::vector<std::string> faults;  // each fault's text, D standing for the folder
    Change fixIt;
  } cases[] = {
      {"the folder removed", [](const fs::path& d) { fs::remove_all(d); }, {"D: there is no such folder"}, recopy},
      {"a plain file in the folder's place",
       [](const fs::path& d) {
         fs::remove_all(d);
         std::ofstream(d) << "x\n";
       },
       {"D: it is not a folder"},
       [](const fs::path& d) {
         fs::remove(d);
         CopyIssueTexts(d);
       }},
      {"the folder emptied",
       [](const fs::path& d) {
         for (const auto& entry : fs::directory_iterator(d)) fs::remove_all(entry.path());
       },
       {"D: it holds none of an issue's texts (sections/01.txt .. 13.txt, ticker.txt, scroller.txt, titles.txt)"},
       recopy},
      {"sections/ without search permission",
       [](const fs::path& d) { fs::permissions(d / "sections", fs::perms(0644)); }, sectionsDenied,
       [](const fs::path& d) { fs::permissions(d / "sections", fs::perms(0755)); }},
      {"a section of mode 000, made readable by chmod 644 alone",
       [](const fs::path& d) { fs::permissions(d / "sections" / "03.txt", fs::perms::none); },
       {"D/sections/03.txt: cannot read the file: permission denied"},
       [](const fs::path& d) { fs::permissions(d / "sections" / "03.txt", fs::perms(0644)); }},
      {"a link to itself",
       [](const fs::path& d) {
         fs::remove(d / "sections" / "01.txt");
         fs::create_symlink("01.txt", d / "sections" / "01.txt");
       },
       {"D/sections/01.txt: cannot read the file: too many levels of symbolic links"}, restore("sections/01.txt")},
      {"a byte that starts no character",
       [&](const fs::path& d) { insertLine2(d / "sections" / "02.txt", "ab\xFF"); },
       {"D/sections/02.txt:2:3: invalid UTF-8 (byte 0xFF cannot start a character)"}, restore("sections/02.txt")},
      {"a glyph of codes 1..31 in a section",
       [&](const fs::path& d) { insertLine2(d / "sections" / "04.txt", "I \xE2\x99\xA5 it"); },  // U+2665
       {"D/sections/04.txt:2:3: character U+2665 is code 3 of code page 437, which the reader's font does not "
        "draw (it has codes 32..255)"},
       restore("sections/04.txt")},
      {"a glyph of codes 1..31 in a title",
       [](const fs::path& d) {
         std::string text = Read(d / "titles.txt");
         const size_t at = text.find("composer 1: ");
         text.replace(at, text.find('\n', at) - at, "composer 1: Ann \xE2\x98\xBA");  // U+263A
         Write(d / "titles.txt", text);
       },
       {"D/titles.txt:" + composerLine + ":17: character U+263A is code 1 of code page 437, which the reader's font "
        "does not draw (it has codes 32..255)"},
       restore("titles.txt")},
  };
  const std::string d = dir.string();
  auto shown = [&](const std::string& text) {
    std::string out = text;
    if (out.rfind("D", 0) == 0) out.replace(0, 1, d);
    return out;
  };
  const ::testing::AssertionResult everyCase = WherePermissionsBind(dir, [&]() -> std::string {
    std::string report;
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + ": ";
      recopy(dir);
      StartPreview(d);
      if (!preview.faults.empty()) report += name + "faults before the change\n";
      c.breakIt(dir);
      if (FramesUntil([] { return !preview.faults.empty(); }, 60) < 0) report += name + "no fault within a second\n";
      std::vector<std::string> texts;
      for (const IssueFault& fault : preview.faults.listed) texts.push_back(FaultText(fault));
      std::vector<std::string> expected;
      for (const std::string& text : c.faults) expected.push_back(shown(text));
      if (texts != expected || preview.faults.count != expected.size()) {
        report += name + "the faults are\n";
        for (const std::string& text : texts) report += "    " + text + "\n";
        report += "  not\n";
        for (const std::string& text : expected) report += "    " + text + "\n";
      }
      if (!ViewHoldsWrapped(expected.front())) report += name + "the fault page does not show " + expected.front() + "\n";
      c.fixIt(dir);
      if (FramesUntil([] { return preview.faults.empty() && readerState.shownSection != 0; }, 60) < 0)
        report += name + "the fix was not noticed within a second\n";
    }
    return report;
  });
  EXPECT_TRUE(everyCase);
}

// A line of 2,498 tabs: 2,498 faults of two lines each, a page of 5,000 lines with its
// heading. The first 200 are listed, the rest counted, and the page ends inside the
// store. A 2 MiB section of tabs is counted, not kept.
TEST_F(PreviewTest, ThousandsOfFaultsListTheFirst200AndCountTheRest) {
  StartPreview(dir.string());
  const std::string d = dir.string();
  const fs::path file = dir / "sections" / "01.txt";
  for (const size_t tabs : {size_t(2498), kIssueFileMaxBytes - 8}) {
    SCOPED_TRACE(std::to_string(tabs) + " tabs");
    Write(file, "\n" + std::string(tabs, '\t') + "\n<END>\n");
    ASSERT_GT(FramesUntil([&] { return preview.faults.count == tabs; }, 60), 0) << preview.faults.count << " faults";
    EXPECT_EQ(preview.faults.listed.size(), kFaultsListed);
    EXPECT_EQ(FaultText(preview.faults.listed.back()),
              d + "/sections/01.txt:2:200: character U+0009 has no code-page-437 byte (a tab: use spaces)");
    EXPECT_EQ(readerState.shownSection, 0);
    EXPECT_TRUE(ViewHoldsWrapped(std::to_string(tabs) + " faults: the page shows again as soon as the files are saved without them."));
    EXPECT_TRUE(ViewHoldsWrapped(FaultText(preview.faults.listed.back())));
    EXPECT_LE(readerState.lineCount, kLastContentLine);
    EXPECT_EQ(viewLines[readerState.lineCount - 1], "... and " + std::to_string(tabs - kFaultsListed) + " more");
  }
}

TEST(FaultPage, APageOfLongFaultsIsCutToFitTheStore) {
  // 200 faults of 27 lines each would make 5,400 lines.
  IssueFaults faults;
  for (int32_t i = 1; i <= 1000; ++i) faults.Add({"d/" + std::string(2000, 'f'), i, 1, "a fault"});
  const std::vector<std::string> lines = FaultPageLines("d", faults);
  EXPECT_LE(lines.size(), size_t(kFaultPageMaxLines));
  EXPECT_GT(lines.size(), size_t(kFaultPageMaxLines) - 30) << "the page is cut well before it is full";
  const size_t shown = std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("d/", 0) == 0; });
  EXPECT_EQ(lines.back(), "... and " + std::to_string(1000 - shown) + " more");
  const std::string& lastShown = lines[lines.size() - 2];
  EXPECT_EQ(lastShown.substr(lastShown.size() - 9), ": a fault") << "the last fault shown is whole";
}

}  // namespace
