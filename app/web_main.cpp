// THE VELDRUNE 22 in a browser tab. The browser owns the loop: each display refresh
// runs one step of the stage the magazine is in. The page opens on a still picture
// (browsers sound only after a gesture); the first click starts the intro with its
// tune, then the reader follows as in the native edition, and ESC there ends the
// magazine with a closing picture, where a click, a tap or a key starts reading again
// where it was. On a touch screen the pictures say "tap", the resume offer over the
// ticker is taken by a tap on it, and the page shows its search key with the reader.
// The reader's place is kept as the native edition keeps it, in the browser's storage
// (platform/web): at ESC, and whenever the page is hidden or left while the reader
// runs, since a tab usually ends by being closed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/resume.h"
#include "app/startup.h"
#include "content/reader_words.h"
#include "content/web_pages.h"
#include "embedded/backgroundBmp.h"
#include "embedded/tuneModule1.h"
#include "embedded/tuneModule2.h"
#include "embedded/tuneModule3.h"
#include "embedded/tuneModule4.h"
#include "gfx/background.h"
#include "gfx/painter/canvas.h"
#include "gfx/painter/layout.h"
#include "gfx/screen.h"
#include "intro/intro_scene.h"
#include "music/synth/song.h"
#include "music/tune_table.h"
#include "platform/platform.h"
#include "platform/web/frames.h"
#include "reader/hotspots.h"
#include "reader/pointer.h"
#include "reader/reader_state.h"
#include "reader/scroll.h"
#include "reader/search.h"
#include "reader/strip.h"

// The web edition makes its background picture and its four tunes in the page, from
// their text sources (written into the build by cmake/Web.cmake), with the same code
// that makes the committed files: a few kilobytes to fetch instead of half a
// megabyte. The embedded files' symbols are these stand-ins, which the made ones
// replace before they are used.
extern const char* const kWebTuneSongs[kTuneCount + 1];
extern const char* const kWebBackgroundText;
const unsigned char backgroundBmp[kBackgroundPixelOffset + kScreenPixels * 3] = {};
const int32_t backgroundBmpSize = 0;
const unsigned char tuneModule1[1] = {};
const int32_t tuneModule1Size = 0;
const unsigned char tuneModule2[1] = {};
const int32_t tuneModule2Size = 0;
const unsigned char tuneModule3[1] = {};
const int32_t tuneModule3Size = 0;
const unsigned char tuneModule4[1] = {};
const int32_t tuneModule4Size = 0;

namespace {

enum class Stage { kStartPage, kIntro, kReader, kClosed, kErrorWait };

constexpr int32_t kBigCell = 16;     // the intro font's cell width
constexpr int32_t kBigLineStep = 24;  // 16 rows of letters and a gap
constexpr int32_t kBarTextInset = 4;
constexpr double kErrorWaitMs = 3000.0;

struct WebRun {
  Stage stage = Stage::kStartPage;
  bool buttonSeenDown = false;
  // The press that closed the magazine (EXIT, held) is still down: its release reads
  // nothing again; the next press does.
  bool closingPressHeld = false;
  // The reader's last frame saw the button down (a tap on the resume offer is a press
  // that begins over it).
  bool readerButtonDown = false;
  // The start or closing picture shown was the one for fingers.
  bool pageForFingers = false;
  uint32_t keyPressesAtClose = 0;
  double errorUntil = 0.0;
};

WebRun run;

// What the page made: the background as a BMP file's bytes, the tunes as XM modules.
struct MadeAssets {
  std::vector<unsigned char> background;
  std::vector<uint8_t> tune[kTuneCount + 1];
  int32_t made = 0;  // 0 nothing yet; then the background, then tunes 1..4
  // The tune being made: its song, and the next of its instruments to synthesise.
  Song song;
  int32_t nextInstrument = -1;  // -1: the song is not read yet
  double milliseconds = 0.0;
};

MadeAssets made;
constexpr int32_t kAssetCount = 1 + kTuneCount;

// One slice of the making (the background, a song read, an instrument synthesised or
// a module written: tens of milliseconds); false once everything is made. The start
// picture and the intro make a slice a frame, so neither waits for all of it; the
// reader, which needs it, makes the rest at once.
bool MakeAssetSlice() {
  if (made.made >= kAssetCount) return false;
  const double start = PageMilliseconds();
  if (made.made == 0) {
    bmpgen::Canvas canvas;
    std::string error;
    int line = 0;
    if (bmpgen::DrawDescription(kWebBackgroundText, canvas, line, error)) made.background = canvas.EncodeBmp();
    if (made.background.size() != sizeof(backgroundBmp)) {
      WriteLine(("background.txt:" + std::to_string(line) + ": " + error).c_str());
      made.background.assign(sizeof(backgroundBmp), 0);
    }
    ++made.made;
  } else if (made.nextInstrument < 0) {
    made.song = ParseSong(kWebTuneSongs[made.made], "tune" + std::to_string(made.made) + ".song");
    made.nextInstrument = 0;
  } else if (made.nextInstrument < int32_t(made.song.instruments.size())) {
    Synthesise(made.song.instruments[size_t(made.nextInstrument++)]);
  } else {
    made.tune[made.made] = WriteXm(made.song);
    made.song = Song{};
    made.nextInstrument = -1;
    ++made.made;
  }
  made.milliseconds += PageMilliseconds() - start;
  return true;
}

// Before the reader: the made background and tunes in place of the stand-ins.
void UseMadeAssets() {
  while (MakeAssetSlice()) {
  }
  DecodeBackground(made.background.data());
  for (int32_t n = 1; n <= kTuneCount; ++n) {
    tuneTable.module[n] = made.tune[n].data();
    tuneTable.byteCount[n] = int32_t(made.tune[n].size());
  }
}

void DrawCentred(int32_t y, const std::string& text) {
  DrawBigText((kScreenWidth - int32_t(text.size()) * kBigCell) / 2, y, text, 255, 255, 255);
}

// The intro's bars with the issue's title in both, and the lines between them.
template <size_t N>
void ShowPage(const char* const (&lines)[N]) {
  ResetIntroScene();
  LoadIntroFont();
  DrawIntroBackground();
  DrawCentred(introScene.barTop[1] + kBarTextInset, kIssueTitle);
  DrawCentred(introScene.barTop[2] + kBarTextInset, kIssueTitle);
  const int32_t top = kScreenHeight / 2 - int32_t(N) * kBigLineStep / 2;
  for (size_t i = 0; i < N; ++i) DrawCentred(top + int32_t(i) * kBigLineStep, lines[i]);
  Present(introScreen);
}

// The start and the closing picture, in the words for the last input.
void ShowStartPage() {
  run.pageForFingers = FingerWasLastInput();
  if (run.pageForFingers) {
    ShowPage(kStartPageLinesTouch);
  } else {
    ShowPage(kStartPageLines);
  }
}

void ShowClosingPage() {
  run.pageForFingers = FingerWasLastInput();
  if (run.pageForFingers) {
    ShowPage(kClosingPageLinesTouch);
  } else {
    ShowPage(kClosingPageLines);
  }
}

// The resume offer over the ticker: its words for the last input ("Tap here" on a
// touch screen), and a press that begins over the strip while it shows takes it.
// (Fingers have no Backspace.)
void ResumeOfferByTouch() {
  const bool down = LeftButton() != 0;
  const bool pressed = down && !run.readerButtonDown;
  run.readerButtonDown = down;
  StripNotes& n = stripNotes;
  if (n.resumeFrames <= 0 || SearchOpen()) return;
  const bool finger = FingerWasLastInput();
  const char* const words = finger ? kResumeOfferTouch : kResumeOffer;
  const char* const other = finger ? kResumeOffer : kResumeOfferTouch;
  if (n.resumeOffer.starts_with(other)) n.resumeOffer = words + n.resumeOffer.substr(std::strlen(other));
  // The strip and a few rows above and below it, for a fingertip: nothing else
  // lies there.
  constexpr int32_t kReach = 8;
  const bool shown = n.volumeFrames == 0 && n.messageFrames == 0;
  const int32_t x = PointerX(), y = PointerY();
  if (pressed && shown && kStripLeft <= x && x <= kStripRight && kStripY - kReach <= y && y < kStripY + 12 + kReach)
    TakeResumeOffer();
}

// A finger on the reader's text pulls it; everywhere else it presses.
bool FingerPullsText(int32_t x, int32_t y) {
  const TextWindow& w = readerState.textWindow;
  return run.stage == Stage::kReader && w.x <= x && x <= w.x + w.width && w.y <= y && y <= w.y + w.height;
}

// A click (press, then release) over the page shown: true once it is over.
bool Clicked() {
  const bool down = LeftButton() != 0;
  if (down) run.buttonSeenDown = true;
  if (down || !run.buttonSeenDown) return false;
  run.buttonSeenDown = false;
  return true;
}

void Close() {
  SetTypingText(false);
  SaveResumeAtExit();
  KeepUserState();
  StopTune();
  SetReaderShown(false);
  ShowClosingPage();
  ShowSystemPointer(true);
  GetAsyncKeyState(kKeyEscape);  // the ESC that closed is not a key to read again with
  run.keyPressesAtClose = KeyPressCount();
  // A press that closed (EXIT, by a finger or a held click) is not also the press that
  // reads again: its release is waited out.
  run.buttonSeenDown = false;
  run.closingPressHeld = LeftButton() != 0;
  run.stage = Stage::kClosed;
}

// Reading again: the reader where it was, with its tune unless the sound was off.
void ReadAgain() {
  exitRequested = 0;
  TakeTypedText();
  for (int32_t k = 0; k < kKeyCount; ++k) GetAsyncKeyState(Key(k));  // the key that woke it counts no further
  if (tuneTable.soundOff == 0) StartTune(tuneTable.currentTune);
  ShowSystemPointer(false);
  run.readerButtonDown = LeftButton() != 0;
  SetReaderShown(true);
  run.stage = Stage::kReader;
}

void KeepPlace() {
  if (run.stage == Stage::kReader) SaveResumeAtExit();
}

void Step() {
  switch (run.stage) {
    case Stage::kStartPage: {
      GetAsyncKeyState(kKeyEscape);  // a press before the intro does not count in it
      if (FingerWasLastInput() != run.pageForFingers) ShowStartPage();
      if (!Clicked()) {
        MakeAssetSlice();
        return;
      }
      // The click is over: the intro starts on a black screen, as it does natively.
      std::fill(std::begin(introScreen.pixel), std::end(introScreen.pixel), 0u);
      if (Startup() != 0) {
        run.stage = Stage::kErrorWait;
        run.errorUntil = PageMilliseconds() + kErrorWaitMs;
        return;
      }
      run.stage = Stage::kIntro;
      [[fallthrough]];
    }
    case Stage::kIntro:
      if (IntroFrame()) {
        MakeAssetSlice();
        return;
      }
      UseMadeAssets();
      SwitchToReader();
      run.stage = Stage::kReader;
      run.readerButtonDown = LeftButton() != 0;
      SetReaderShown(true);
      SetPageLeaving(KeepPlace);
      [[fallthrough]];
    case Stage::kReader:
      pointerHidden = FingerWasLastInput();
      ScrollByPixels(TakeFingerScroll());
      ResumeOfferByTouch();
      if (!ReaderFrame()) {
        Close();
        return;
      }
      SetTypingText(searchState.mode == kSearchTyping);
      return;
    case Stage::kClosed:
      TakeFingerScroll();
      if (FingerWasLastInput() != run.pageForFingers) ShowClosingPage();
      if (run.closingPressHeld) {
        run.closingPressHeld = LeftButton() != 0;
      } else if (Clicked()) {
        ReadAgain();
        return;
      }
      if (KeyPressCount() != run.keyPressesAtClose) ReadAgain();
      return;
    case Stage::kErrorWait:
      // What went wrong has been said; the page ends after the same wait as natively.
      if (PageMilliseconds() < run.errorUntil) return;
      std::fill(std::begin(introScreen.pixel), std::end(introScreen.pixel), 0u);
      Present(introScreen);
      StopFrames();
      return;
  }
}

}  // namespace

// Test hooks: the bytes the page made (0 the background BMP, 1..4 the tunes) and the
// milliseconds spent making them (in slices, while the start picture and the intro run). ("used": kept and exported, as the adapter's
// EMSCRIPTEN_KEEPALIVE functions are.)
#define WEB_HOOK extern "C" __attribute__((used))
WEB_HOOK const unsigned char* web_made_asset(int32_t n) {
  if (n == 0) return made.background.data();
  return n >= 1 && n <= kTuneCount ? made.tune[n].data() : nullptr;
}
WEB_HOOK int32_t web_made_asset_bytes(int32_t n) {
  if (n == 0) return int32_t(made.background.size());
  return n >= 1 && n <= kTuneCount ? int32_t(made.tune[n].size()) : 0;
}
WEB_HOOK double web_made_assets_milliseconds() { return made.milliseconds; }

int main() {
  Open(kWindowTitle, kScreenWidth, kScreenHeight);
  LoadResumeAtStart();
  ShowStartPage();
  SetFingerDragArea(FingerPullsText);
  RunFrames(Step);
  return 0;
}
