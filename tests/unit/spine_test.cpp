#include <gtest/gtest.h>

#include <vector>

#include "embedded/introTune.h"
#include "app/options.h"
#include "app/reader_keys.h"
#include "app/startup.h"
#include "platform/input_state.h"
#include "gfx/screen.h"
#include "music/sc68_replay.h"
#include "music/tune_table.h"
#include "reader/content.h"
#include "reader/hotspots.h"
#include "reader/reader_reset.h"
#include "reader/reader_state.h"
#include "reader/ticker_text.h"
#include "tests/double/audio_double.h"
#include "tests/double/platform_double.h"
#include "content/content_data.h"
#include "tests/unit/issue_fixture.h"


namespace {

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformDouble();
    ResetReader();
    ResetReaderKeys();  // no search line or help left open by another test
    introButton = 0;
    exitRequested = 0;
    tuneTable.currentTune = 1;
    tuneTable.soundOff = 0;
    tuneTable.clickLock = 0;
    for (uint32_t& p : introScreen.pixel) p = 0;
  }
  void TearDown() override {
    StopSc68Replay();
    StopTune();
    startOptions = StartOptions{};
    SetAudioDeviceForTest(true);
  }
};

TEST_F(SpineTest, NoWindowEndsTheStartSilently) {
  platformDouble.openSucceeds = false;
  EXPECT_EQ(Startup(), -1);
  EXPECT_TRUE(platformDouble.linesWritten.empty());
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
  EXPECT_EQ(platformDouble.presentCount, 0);
}

TEST_F(SpineTest, StartupPreparesEverythingBeforeTheIntro) {
  ASSERT_EQ(Startup(), 0);
  EXPECT_EQ(platformDouble.openedTitle, "THE VELDRUNE");
  EXPECT_EQ(platformDouble.openedWidth, 800);
  EXPECT_EQ(platformDouble.openedHeight, 600);
  EXPECT_FALSE(platformDouble.closeEndsProgram);
  EXPECT_FALSE(platformDouble.askOnOpen);
  EXPECT_FALSE(platformDouble.windowed) << "full screen without options";
  EXPECT_EQ(AudioSourceCountForTest(), 1) << "the intro tune's output";
  EXPECT_FALSE(platformDouble.pointerShown);
  EXPECT_EQ(issueTitle, kIssueTitle);
  if (BuiltIssueIs22()) {
    EXPECT_EQ(readerState.lineCount, 241) << "section 1 is loaded";
  }
  EXPECT_EQ(readerState.topLine, 1);
  EXPECT_EQ(tickerText.substr(0, 104), std::string(101, ' ') + "{D}");
  EXPECT_EQ(platformDouble.sleptMs, 5 + 5 + 50);
  EXPECT_TRUE(platformDouble.linesWritten.empty());
}

TEST_F(SpineTest, AnIntroTuneTheKitRefusesEndsTheProgramAfterItsMessage) {
  std::vector<unsigned char> damaged(introTune, introTune + introTuneSize);
  damaged[0] = 'X';  // no longer an SC68 file
  EXPECT_EQ(StartupWithTune(damaged.data(), int32_t(damaged.size())), -1);
  ASSERT_EQ(platformDouble.linesWritten.size(), 1u);
  EXPECT_EQ(platformDouble.linesWritten[0], "Error loading song...");
  EXPECT_EQ(platformDouble.sleptMs, 5 + 5 + 3000);
}

TEST_F(SpineTest, TheFirstIntroFrameIsOnBlackAndTheNextOnTheBars) {
  ASSERT_EQ(Startup(), 0);
  std::vector<uint32_t> barPixel;
  platformDouble.onPresent = [&](int32_t, const ScreenBuffer& screen) { barPixel.push_back(screen.pixel[90 * 800]); };
  EXPECT_TRUE(IntroFrame());
  EXPECT_TRUE(IntroFrame());
  ASSERT_EQ(barPixel.size(), 2u);
  EXPECT_EQ(barPixel[0], 0u);
  EXPECT_EQ(barPixel[1], PackColour(0, 0, 170));
}

TEST_F(SpineTest, TheFrameThatSeesTheButtonIsStillShown) {
  ASSERT_EQ(Startup(), 0);
  EXPECT_TRUE(IntroFrame());
  NoteLeftButton(true);
  EXPECT_TRUE(IntroFrame()) << "the frame that reads the button down is drawn and shown";
  EXPECT_EQ(platformDouble.presentCount, 2);
  EXPECT_FALSE(IntroFrame());
  EXPECT_EQ(platformDouble.presentCount, 2);
}

TEST_F(SpineTest, OnlyTheLeftButtonLeavesTheIntro) {
  ASSERT_EQ(Startup(), 0);
  NoteWheel(+1);
  NoteKey(kKeyUp, true);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(IntroFrame());
}

TEST_F(SpineTest, TheEscapeThatEndsTheIntroDoesNotEndTheReader) {
  ASSERT_EQ(Startup(), 0);
  EXPECT_TRUE(IntroFrame());
  NoteKey(kKeyEscape, true);
  EXPECT_FALSE(IntroFrame());
  SwitchToReader();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReaderFrame()) << "ESC still held reads 0x8000";
  NoteKey(kKeyEscape, false);
  EXPECT_TRUE(ReaderFrame());
  NoteKey(kKeyEscape, true);
  EXPECT_FALSE(ReaderFrame());
}

// Press and release both between two frames, as a tap-to-click or scripted input sends
// them: each counts as one press.
TEST_F(SpineTest, APressShorterThanAFrameLeavesTheIntroAndEndsTheReader) {
  const struct {
    const char* what;
    void (*press)(bool);
    int32_t framesShown;  // after the press, before the intro ends
  } presses[] = {
      {"ESC", [](bool down) { NoteKey(kKeyEscape, down); }, 0},
      {"the button", NoteLeftButton, 1},  // the frame that sees the button is still shown
  };
  for (const auto& p : presses) {
    ResetPlatformDouble();
    introButton = 0;
    ASSERT_EQ(Startup(), 0);
    EXPECT_TRUE(IntroFrame());
    p.press(true);
    p.press(false);
    int32_t shown = 0;
    while (shown < 5 && IntroFrame()) ++shown;
    EXPECT_EQ(shown, p.framesShown) << p.what;
    StopSc68Replay();
  }
  SwitchToReader();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReaderFrame());
  NoteKey(kKeyEscape, true);
  NoteKey(kKeyEscape, false);
  EXPECT_FALSE(ReaderFrame()) << "a quick ESC did not end the reader";
}

TEST_F(SpineTest, TheExitHotspotEndsTheReaderAfterItsFrame) {
  ASSERT_EQ(Startup(), 0);
  SwitchToReader();
  EXPECT_TRUE(ReaderFrame());
  NotePointerMove(35, 65);  // the exit button
  NoteLeftButton(true);
  EXPECT_TRUE(ReaderFrame()) << "the frame of the click is finished";
  EXPECT_EQ(exitRequested, 1);
  EXPECT_FALSE(ReaderFrame());
}

TEST_F(SpineTest, WindowAndNoSoundChangeOnlyTheWindowAndTheSound) {
  startOptions.windowed = true;
  startOptions.noSound = true;
  ASSERT_EQ(Startup(), 0) << "without sound the intro still starts";
  EXPECT_TRUE(platformDouble.windowed);
  EXPECT_FALSE(platformDouble.askOnOpen);
  EXPECT_FALSE(platformDouble.closeEndsProgram);
  EXPECT_EQ(AudioSourceCountForTest(), 0);
  EXPECT_TRUE(platformDouble.linesWritten.empty());
  EXPECT_TRUE(platformDouble.errorBoxes.empty());
  EXPECT_EQ(platformDouble.sleptMs, 5 + 5 + 50);
  EXPECT_TRUE(IntroFrame());
  SwitchToReader();
  EXPECT_EQ(AudioSourceCountForTest(), 0) << "the reader's tune is silent too";
  EXPECT_TRUE(ReaderFrame());
}

TEST_F(SpineTest, AnHonouredCloseRequestEndsTheIntroAndTheReader) {
  ASSERT_EQ(Startup(), 0);
  EXPECT_TRUE(IntroFrame());
  NoteCloseRequest();
  EXPECT_EQ(CloseRequested(), 1);
  EXPECT_FALSE(IntroFrame());
  LeaveIntro();
  EXPECT_EQ(AudioSourceCountForTest(), 0) << "the intro tune is stopped";

  ResetInputState();
  ASSERT_EQ(Startup(), 0);
  SwitchToReader();
  EXPECT_TRUE(ReaderFrame());
  NoteCloseRequest();
  EXPECT_FALSE(ReaderFrame());
  EXPECT_EQ(exitRequested, 0) << "the close ends the loop by itself";
}

}  // namespace
