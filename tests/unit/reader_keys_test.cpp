// The keyboard for everything: tune and sound keys with the buttons' click lock,
// the volume and its note, the help overlay, and resume from the state file.
#include "tests/unit/reader_frame_helper.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/resume.h"
#include "app/state_file.h"
#include "content/issue_names.h"
#include "content/reader_words.h"
#include "platform/audio_output.h"
#include "reader/help_overlay.h"
#include "reader/search.h"
#include "reader/strip.h"
#include "tests/double/audio_double.h"

namespace reader_test {
namespace {

namespace fs = std::filesystem;

// Pixels of one ink in the ticker strip.
int32_t StripPixels(uint32_t colour) {
  int32_t n = 0;
  for (int32_t y = 569; y <= 580; ++y)
    for (int32_t x = 24; x <= 753; ++x) n += Pixel(x, y) == colour ? 1 : 0;
  return n;
}

// Columns of the strip that are one colour from top to bottom: the volume bar's
// full-block cells (the ticker's plain text never fills a column).
int32_t SolidColumns(uint32_t colour) {
  int32_t n = 0;
  for (int32_t x = 24; x <= 753; ++x) {
    bool solid = true;
    for (int32_t y = 569; y <= 580 && solid; ++y) solid = Pixel(x, y) == colour;
    n += solid ? 1 : 0;
  }
  return n;
}

class KeysTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    SetAudioDeviceForTest(false);  // the actions, not the sound, are tested here
    SetOutputVolume(8);
  }
  void TearDown() override {
    SetOutputVolume(8);
    SetAudioDeviceForTest(true);
  }
};

TEST_F(KeysTest, TuneAndSoundKeysShareTheButtonsClickLock) {
  Type("3");
  EXPECT_EQ(tuneTable.currentTune, 3);
  EXPECT_EQ(tuneTable.clickLock, 14);  // as after a tune button's click
  Type("m");                            // within the lock: ignored, as a click would be
  EXPECT_EQ(tuneTable.soundOff, 0);
  RunFrames(14);
  Type("M");
  EXPECT_EQ(tuneTable.soundOff, 1);
  RunFrames(15);
  Type("3");  // the current tune's key: nothing, also while silent
  EXPECT_EQ(tuneTable.soundOff, 1);
  Type("1");
  EXPECT_EQ(tuneTable.currentTune, 1);
  EXPECT_EQ(tuneTable.soundOff, 0);
  RunFrames(15);
  Type("5");  // no tune 5; no other effect either
  EXPECT_EQ(tuneTable.currentTune, 1);
}

TEST_F(KeysTest, VolumeStepsShowForTwoSecondsOverTheTicker) {
  const uint32_t green = InkPalette[7][3];  // the bar's filled cells
  Type("-");
  EXPECT_EQ(OutputVolume(), 7);
  EXPECT_EQ(SolidColumns(green), 7 * 9);
  for (int32_t i = 0; i < 8; ++i) Type("-");
  EXPECT_EQ(OutputVolume(), 1);  // held at the lowest step
  EXPECT_EQ(SolidColumns(green), 9);
  Type("+");
  Type("=");
  EXPECT_EQ(OutputVolume(), 3);
  EXPECT_EQ(SolidColumns(green), 3 * 9);
  RunFrames(kVolumeNoteFrames - 1);  // the key's frame and these make two seconds
  EXPECT_EQ(SolidColumns(green), 3 * 9);
  RunFrames(1);
  EXPECT_EQ(SolidColumns(green), 0);  // then the ticker again
  EXPECT_EQ(stripNotes.volumeFrames, 0);
}

TEST_F(KeysTest, HelpOverlayListsTheKeysAndAnyKeyClosesIt) {
  RunFrames(2);
  const TextWindow& w = readerState.textWindow;
  const uint32_t before = Pixel(w.x + 2, w.y + w.height - 2);
  Press(kKeyF1);
  ASSERT_EQ(helpOpen, 1);
  // Dimmed: the window's background is darker; the title line is drawn in yellow.
  EXPECT_LT(Pixel(w.x + 2, w.y + w.height - 2) & 0xFF, before & 0xFF);
  // Beside and between the list's letters the section's own text is dimmed to under a
  // fifth of its brightness, so it cannot be read as part of the list.
  {
    CloseHelp();
    ShowScratchLines(std::vector<std::string>(40, std::string(80, 'H')));  // text on every row
    RunFrames(1);
    std::vector<uint32_t> plain(size_t(w.width + 1) * size_t(w.height + 1));
    for (int32_t y = 0; y <= w.height; ++y)
      for (int32_t x = 0; x <= w.width; ++x) plain[size_t(y * (w.width + 1) + x)] = Pixel(w.x + x, w.y + y);
    OpenHelp();
    RunFrames(1);
    // The rows of the list's fourth line, beside and between its letters.
    const int32_t listTop = (w.height - kHelpLineCount * kLineHeight) / 2;
    const std::string line = kHelpLines[3];
    int32_t brightest = 0, brightestUnder = 0;
    for (int32_t y = listTop + 3 * kLineHeight; y < listTop + 4 * kLineHeight; ++y) {
      for (int32_t x = 0; x <= w.width; ++x) {
        const size_t cell = size_t(std::max(x - 5, 0) / kGlyphWidth);
        if (cell < line.size() && line[cell] != ' ') continue;  // the list's own letters
        const uint32_t under = plain[size_t(y * (w.width + 1) + x)];
        const uint32_t shown = Pixel(w.x + x, w.y + y);
        brightest = std::max<int32_t>(brightest, int32_t((shown >> 8) & 0xFF));
        brightestUnder = std::max<int32_t>(brightestUnder, int32_t((under >> 8) & 0xFF));
      }
    }
    ASSERT_GT(brightestUnder, 100);  // the section has text on that row
    EXPECT_LT(brightest * 5, brightestUnder);
  }
  int32_t yellow = 0;
  for (int32_t y = w.y; y <= w.y + w.height; ++y)
    for (int32_t x = w.x; x <= w.x + w.width; ++x) yellow += Pixel(x, y) == InkPalette[7][6] ? 1 : 0;
  EXPECT_GT(yellow, 50);
  RunFrames(5);
  EXPECT_EQ(helpOpen, 1);  // open until a key
  Type("3");                // the closing key does nothing else
  EXPECT_EQ(helpOpen, 0);
  EXPECT_EQ(tuneTable.currentTune, 1);
  Type("?");
  EXPECT_EQ(helpOpen, 1);
  NoteKey(kKeyEscape, true);
  EXPECT_TRUE(ReaderTestFrame());  // ESC closes the overlay, not the magazine
  NoteKey(kKeyEscape, false);
  EXPECT_EQ(helpOpen, 0);
  // Every line of the list fits the text window.
  ASSERT_GT(kHelpLineCount, 10);
  for (int32_t i = 0; i < kHelpLineCount; ++i) EXPECT_LE(std::string(kHelpLines[i]).size(), 80u) << kHelpLines[i];
}

class ResumeTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    dir = fs::temp_directory_path() / ("veldrune-resume-" + std::to_string(::getpid()) + "-" + std::string(
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    platformDouble.stateDirectory = (dir / "veldrune").string();
  }
  void TearDown() override {
    fs::remove_all(dir);
    KeysTest::TearDown();
  }
  void WriteState(const std::string& bytes) {
    fs::create_directories(dir / "veldrune");
    std::ofstream(StateFilePath(), std::ios::binary) << bytes;
  }
  fs::path dir;
};

TEST_F(ResumeTest, OfferForTenSecondsAndBackspaceGoesBack) {
  WriteState(FormatResumeState(ResumeState{13, 100, 3, 0, 5}));
  LoadResumeAtStart();
  EXPECT_EQ(OutputVolume(), 5);  // the volume applies from the start, intro included
  OfferResume();
  EXPECT_EQ(stripNotes.resumeOffer, "Backspace: back to Rules, line 100");
  ReaderTestFrame();
  // The reader itself opened as always.
  EXPECT_EQ(readerState.shownSection, 1);
  EXPECT_EQ(tuneTable.currentTune, 1);
  EXPECT_GT(StripPixels(InkPalette[7][6]), 100);  // the offer, in yellow over the ticker
  RunFrames(100);
  Press(kKeyBackspace);
  EXPECT_EQ(readerState.currentSection, 13);  // the usual change of section
  EXPECT_EQ(readerState.transition, 1);
  EXPECT_EQ(tuneTable.currentTune, 3);
  RunFrames(100);
  EXPECT_EQ(readerState.shownSection, 13);
  EXPECT_EQ(readerState.topLine, 99);  // line 100 is the first whole line
  EXPECT_EQ(readerState.lineOffset, 0);
  EXPECT_EQ(stripNotes.resumeFrames, 0);
  Press(kKeyBackspace);  // taken once only
  EXPECT_EQ(readerState.transition, 0);
}

// A browser writes the state whenever its page is hidden, also while the offer
// stands: the offer still goes to the place the run started with.
TEST_F(ResumeTest, WritingDuringTheOfferKeepsItsPlace) {
  WriteState(FormatResumeState(ResumeState{13, 100, 3, 0, 5}));
  LoadResumeAtStart();
  OfferResume();
  ReaderTestFrame();
  Type("-");
  SaveResumeAtExit();
  ResumeState read;
  ASSERT_TRUE(LoadResumeState(StateFilePath(), read));
  EXPECT_EQ(read.section, 1);
  EXPECT_EQ(read.volume, 4);
  Press(kKeyBackspace);
  EXPECT_EQ(readerState.currentSection, 13);
  EXPECT_EQ(tuneTable.currentTune, 3);
  RunFrames(100);
  SaveResumeAtExit();  // the new place differs from the one written: written again
  ASSERT_TRUE(LoadResumeState(StateFilePath(), read));
  EXPECT_EQ(read, (ResumeState{13, 100, 3, 0, 4}));
}

TEST_F(ResumeTest, OfferEndsAfterTenSeconds) {
  WriteState(FormatResumeState(ResumeState{5, 40, 1, 1, 8}));
  LoadResumeAtStart();
  OfferResume();
  RunFrames(kResumeOfferFrames);
  EXPECT_EQ(stripNotes.resumeFrames, 0);
  Press(kKeyBackspace);
  EXPECT_EQ(readerState.currentSection, 1);
  EXPECT_EQ(tuneTable.soundOff, 0);
}

// A place its section does not reach (another issue's state in the older form, which
// names no issue; a section since cut short) is not offered; the line before the
// section's <END> is.
TEST_F(ResumeTest, APlacePastItsSectionsEndIsNotOffered) {
  const int32_t end = SectionEndLine(5);
  const struct {
    int32_t line;
    bool offered;
  } cases[] = {{end - 1, true}, {end, false}, {1200 + end, false}, {5000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " of a section of " + std::to_string(end));
    WriteState("veldrune-state 1\nsection 5\nline " + std::to_string(c.line) + "\ntune 3\nsound-off 0\nvolume 5\nend\n");
    LoadResumeAtStart();
    EXPECT_EQ(OutputVolume(), 5);
    stripNotes.resumeFrames = 0;
    OfferResume();
    EXPECT_EQ(stripNotes.resumeFrames > 0, c.offered);
    EXPECT_EQ(TakeResumeOffer(), c.offered);
  }
}

TEST_F(ResumeTest, BadFilesAreIgnored) {
  const std::string good = FormatResumeState(ResumeState{13, 100, 3, 0, 5});
  const std::string cases[] = {
      good.substr(0, good.size() - 5),                        // truncated
      std::string(good).replace(good.find("line"), 4, "lime"),  // damaged
      good + std::string(4000, '\n'),                         // oversized
      "<?xml version=\"1.0\"?>\n<state/>\n",                    // foreign
      // another issue's (its program keeps its state elsewhere; this one was copied here)
      std::string(good).replace(good.find("issue ") + 6, std::strlen(kIssueNumber), "9" + std::string(kIssueNumber)),
  };
  for (const std::string& bytes : cases) {
    WriteState(bytes);
    SetOutputVolume(2);
    LoadResumeAtStart();
    EXPECT_EQ(OutputVolume(), 8);
    OfferResume();
    EXPECT_EQ(stripNotes.resumeFrames, 0);
    ReaderTestFrame();
    EXPECT_EQ(readerState.shownSection, 1);
  }
}

TEST_F(ResumeTest, ExitWritesOnlyWhatChanged) {
  LoadResumeAtStart();  // no file yet
  SaveResumeAtExit();   // the opening state: nothing to keep
  EXPECT_FALSE(fs::exists(StateFilePath()));
  readerState.topLine = 41;
  readerState.lineOffset = 0;
  Type("2");
  Type("-");
  SaveResumeAtExit();
  ResumeState read;
  ASSERT_TRUE(LoadResumeState(StateFilePath(), read));
  EXPECT_EQ(read, (ResumeState{1, 42, 2, 0, 7}));
  // Unchanged since: the file is not written again.
  fs::remove(StateFilePath());
  SaveResumeAtExit();
  EXPECT_FALSE(fs::exists(StateFilePath()));
  // No state folder at all: nothing is written, nothing fails.
  platformDouble.stateDirectory.clear();
  readerState.topLine = 50;
  SaveResumeAtExit();
  EXPECT_TRUE(StateFilePath().empty());
}

}  // namespace
}  // namespace reader_test
