#include "app/startup.h"

#include "app/options.h"
#include "platform/audio_output.h"
#include "platform/platform.h"
#include "content/content_data.h"
#include "embedded/backgroundBmp.h"
#include "embedded/introTune.h"
#include "gfx/background.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"
#include "music/sc68_replay.h"
#include "music/tune_table.h"
#include "reader/build_content.h"
#include "reader/content.h"
#include "reader/export.h"
#include "reader/reader_state.h"
#include "reader/ticker_text.h"


int32_t introButton = 0;

namespace {
constexpr int32_t kSongErrorWaitMs = 3000;
}  // namespace

int32_t Startup() { return StartupWithTune(introTune, introTuneSize); }

int32_t StartupWithTune(const unsigned char* tune, int32_t tuneBytes) {
  issueTitle = kIssueTitle;

  // The intro: its arrays, the scroller's text, the stars, the wire word and the font.
  ResetIntroScene();
  BuildScrollText(issueTitle, kScrollerDedication, kScrollerCredits);
  InitStars();
  LoadWireObject();
  LoadIntroFont();

  // The reader's tables: tunes, the issue's text, the ticker, sprites and hotspots.
  SetTuneTitles();
  SetTuneByteCounts();
  tickerText.assign(kTickerLeadingSpaces, ' ');
  BuildContent();

  SetCloseEndsProgram(false);
  SetOpenOptions(false, startOptions.windowed);
  // Without sound no device is opened: the music runs as on a machine that has none.
  if (startOptions.noSound) DisableAudioOutput();
  if (Open(kWindowTitle, kScreenWidth, kScreenHeight) == 0) return -1;
  SleepMs(5);
  SetWheel(1, 0);
  readerState.wheelSeen = uint32_t(WheelCounter());
  SleepMs(5);

  PrepareFont();
  DecodeBackground(backgroundBmp);
  LoadSection(readerState.currentSection);
  ShowSystemPointer(false);

  if (StartSc68Replay(tune, tuneBytes, 0) == 0) {
    WriteLine("Error loading song...");
    SleepMs(kSongErrorWaitMs);
    return -1;
  }
  ResumeSc68Replay();
  SleepMs(50);
  return 0;
}

void BuildIssueText() {
  // The same tables the start-up builds, without a window or a sound.
  issueTitle = kIssueTitle;
  ResetIntroScene();
  BuildScrollText(issueTitle, kScrollerDedication, kScrollerCredits);
  SetTuneTitles();
  tickerText.assign(kTickerLeadingSpaces, ' ');
  BuildContent();
  PrepareFont();
}

int32_t ExportWholeIssue(const std::string& directory, std::string& error) {
  BuildIssueText();
  return ExportIssue(directory, error);
}
