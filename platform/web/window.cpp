// The framebuffer window in a browser tab: the 800 x 600 picture on a canvas that the
// page (platform/web/page.js) scales to the window, whole-number where it fits, with
// sharp pixels. The page's event listeners feed the input state between frames; the
// browser's animation frames run the program's step.
//
// The state folder is a folder of Emscripten's in-memory file system whose files the
// page mirrors in the browser's local storage, under one key: read back into the
// folder when the program first asks for it, written out whenever the program says
// so and when the page is hidden or left.
#include <emscripten.h>

#include <wasm_simd128.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "gfx/screen.h"
#include "platform/input_state.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/web/frames.h"

// The page's side (page.js).
extern "C" {
int32_t web_page_open(const char* title, int32_t width, int32_t height);
void web_page_present(const uint32_t* rgba, int32_t width, int32_t height);
int32_t web_page_present_direct(const uint32_t* pixels, int32_t width, int32_t height);
void web_page_show_pointer(int32_t show);
void web_page_error(const char* caption, const char* text);
void web_page_typing(int32_t typing);
void web_page_reading(int32_t reading);
void web_page_restore_state(const char* folder);
void web_page_keep_state(const char* folder);
}

namespace {

// A folder of Emscripten's memory file system, named after the storage entry
// (issue.txt's web-state, given by cmake/Web.cmake).
constexpr const char* kStateFolder = "/" VELDRUNE_WEB_STATE;

struct PageWindow {
  uint32_t rgba[kScreenPixels];
  FrameStep step = nullptr;
  RefreshPacing pacing;
  // What the tests read: the frames run and the time spent in them.
  int32_t ticks = 0;
  int32_t frames = 0;
  double stepMs = 0.0;
  double presentMs = 0.0;
  double firstPresentMs = -1.0;
  // The time of each frame (the step with its Present), the latest kFrameTimes of them.
  static constexpr int32_t kFrameTimes = 1024;
  float frameMs[kFrameTimes] = {};
  int32_t frameTimeCount = 0;
  bool typing = false;
  bool stateRestored = false;
  FrameStep leaving = nullptr;
  // A press that no frame has seen yet keeps the button down until one has: a click
  // whose press and release fall between two frames (a quick tap) still counts.
  bool pressUnseen = false;
  bool releaseHeld = false;
  // Fingers: where a finger pulls the text instead of pressing, the pixels it has
  // pulled since the program last took them, and whether a finger was the last input.
  FingerDragArea fingerDragArea = nullptr;
  int32_t fingerScroll = 0;
  bool fingerLast = false;
  // A finger has lifted: once a frame has seen its button up, the pointer it moved
  // leaves the picture's content for the top left corner, so that nothing stays
  // hovered (a mouse's pointer stays where the mouse left it).
  bool fingerLifted = false;
  bool readerShown = false;
};

PageWindow page;

void Tick() {
  const double now = emscripten_get_now();
  ++page.ticks;
  if (!RunFrameAtRefresh(page.pacing, now) || !page.step) return;
  const bool buttonUp = !inputState.leftButton.down;
  page.step();
  // The page's messages until the next step are that frame's batch: a key pressed and
  // let go between two frames reads as held for one frame, as on the desktop.
  BeginMessageBatch();
  const double spent = emscripten_get_now() - now;
  page.stepMs += spent;
  page.frameMs[page.frameTimeCount++ % PageWindow::kFrameTimes] = float(spent);
  ++page.frames;
  // This frame has seen the press; a release that came with it counts from the next.
  page.pressUnseen = false;
  if (page.releaseHeld) {
    page.releaseHeld = false;
    NoteLeftButton(false);
  } else if (page.fingerLifted && buttonUp && page.fingerLast) {
    page.fingerLifted = false;
    NotePointerMove(0, 0);
  }
}

Key KeyOfCode(int32_t keyCode) {
  switch (keyCode) {
    case 27: return kKeyEscape;
    case 38: return kKeyUp;
    case 40: return kKeyDown;
    case 37: return kKeyLeft;
    case 39: return kKeyRight;
    case 33: return kKeyPageUp;
    case 34: return kKeyPageDown;
    case 36: return kKeyHome;
    case 35: return kKeyEnd;
    case 9: return kKeyTab;
    case 16: return kKeyShift;
    case 112: return kKeyF1;
    case 114: return kKeyF3;
    case 8: return kKeyBackspace;
    case 13: return kKeyReturn;  // the keypad's Enter has the same code
    case 17: return kKeyControl;
    case 70: return kKeyF;
    default: return kKeyCount;
  }
}

// One character as UTF-8; nothing for a code point no character has.
std::string Utf8Of(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c < 0xE000) return s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

// The page's listeners (page.js) call these between frames.
extern "C" {
EMSCRIPTEN_KEEPALIVE void web_note_pointer(int32_t x, int32_t y) { NotePointerMove(x, y); }
EMSCRIPTEN_KEEPALIVE void web_note_button(int32_t down) {
  if (down != 0) {
    NoteLeftButton(true);
    page.pressUnseen = true;
    page.releaseHeld = false;
  } else if (page.pressUnseen) {
    page.releaseHeld = true;
  } else {
    NoteLeftButton(false);
  }
}
// A finger (or pen) touches the screen at (x, y): true where it pulls the text rather
// than pressing (the page then sends a tap as a click, a drag as pulled pixels).
EMSCRIPTEN_KEEPALIVE int32_t web_finger_drags_at(int32_t x, int32_t y) {
  return page.fingerDragArea && page.fingerDragArea(x, y) ? 1 : 0;
}
// Pixels a finger pulled the text by: above zero towards the text's end (the finger
// moved up).
EMSCRIPTEN_KEEPALIVE void web_note_finger_scroll(int32_t pixels) { page.fingerScroll += pixels; }
// The last input came from a finger (1) or from a mouse or a key (0).
EMSCRIPTEN_KEEPALIVE void web_note_finger(int32_t finger) {
  page.fingerLast = finger != 0;
  if (page.fingerLast) page.fingerLifted = false;  // a finger is down again
}
// The finger that worked the screen has lifted.
EMSCRIPTEN_KEEPALIVE void web_note_finger_lifted() { page.fingerLifted = true; }
EMSCRIPTEN_KEEPALIVE void web_note_wheel(int32_t direction) { NoteWheel(direction); }
EMSCRIPTEN_KEEPALIVE void web_note_key(int32_t keyCode, int32_t down) { NoteKey(KeyOfCode(keyCode), down != 0); }
EMSCRIPTEN_KEEPALIVE int32_t web_key_is_ours(int32_t keyCode) { return KeyOfCode(keyCode) != kKeyCount; }
// One typed character (a code point), as the key's own text on the user's layout.
EMSCRIPTEN_KEEPALIVE void web_note_text(uint32_t codePoint) {
  const std::string text = Utf8Of(codePoint);
  if (!text.empty()) NoteTypedText(text.c_str());
}
// The page is hidden or left: the program keeps its state, and the folder goes to the
// browser's storage.
EMSCRIPTEN_KEEPALIVE void web_page_leaving() {
  if (page.leaving) page.leaving();
  KeepUserState();
}
EMSCRIPTEN_KEEPALIVE void web_note_focus_lost() {
  // Keys released while the tab was away must not stay down.
  for (int32_t k = 0; k < kKeyCount; ++k) NoteKey(Key(k), false);
  NoteLeftButton(false);
  page.pressUnseen = false;
  page.releaseHeld = false;
}
// Test hooks: the browser's refreshes and the frames run so far, the milliseconds spent
// in the frames and in their Present, the first frame's time.
EMSCRIPTEN_KEEPALIVE int32_t web_refreshes() { return page.ticks; }
EMSCRIPTEN_KEEPALIVE int32_t web_frames_run() { return page.frames; }
EMSCRIPTEN_KEEPALIVE double web_frame_milliseconds() { return page.stepMs; }
EMSCRIPTEN_KEEPALIVE double web_present_milliseconds() { return page.presentMs; }
EMSCRIPTEN_KEEPALIVE double web_first_frame_at() { return page.firstPresentMs; }
// The latest frames' times (milliseconds, as floats; at most 1024, oldest overwritten),
// counted from the last reset.
EMSCRIPTEN_KEEPALIVE const float* web_frame_times() { return page.frameMs; }
EMSCRIPTEN_KEEPALIVE int32_t web_frame_time_count() { return page.frameTimeCount; }
EMSCRIPTEN_KEEPALIVE void web_frame_times_reset() { page.frameTimeCount = 0; }
}

void RunFrames(FrameStep step) {
  page.step = step;
  page.pacing = RefreshPacing{};
  emscripten_set_main_loop(Tick, 0, 0);
}

void StopFrames() {
  page.step = nullptr;
  emscripten_cancel_main_loop();
}

double PageMilliseconds() { return emscripten_get_now(); }

void SetTypingText(bool typing) {
  if (typing == page.typing) return;
  page.typing = typing;
  web_page_typing(typing ? 1 : 0);
}

void SetPageLeaving(FrameStep save) { page.leaving = save; }

void SetFingerDragArea(FingerDragArea area) { page.fingerDragArea = area; }

int32_t TakeFingerScroll() {
  const int32_t pixels = page.fingerScroll;
  page.fingerScroll = 0;
  return pixels;
}

bool FingerWasLastInput() { return page.fingerLast; }

void SetReaderShown(bool shown) {
  if (shown == page.readerShown) return;
  page.readerShown = shown;
  web_page_reading(shown ? 1 : 0);
}

void KeepUserState() {
  if (page.stateRestored) web_page_keep_state(kStateFolder);
}

void SetCloseEndsProgram(bool) {}
void SetOpenOptions(bool, bool) {}

int32_t Open(const char* title, int32_t width, int32_t height) {
  // Before any input, a screen worked with fingers first counts as touched by one.
  page.fingerLast = web_page_open(title, width, height) != 0;
  return 1;
}

int32_t Present(const ScreenBuffer& screen) {
  const double start = emscripten_get_now();
  if (web_page_present_direct(screen.pixel, kScreenWidth, kScreenHeight) == 0) {
    // A 2D canvas: 0x00RRGGBB (bytes B, G, R, 0) to its bytes R, G, B, A, four pixels a step.
    const v128_t opaque = wasm_i32x4_splat(int32_t(0xFF000000u));
    for (int32_t i = 0; i < kScreenPixels; i += 4) {
      const v128_t bgr0 = wasm_v128_load(&screen.pixel[i]);
      const v128_t rgb0 = wasm_i8x16_shuffle(bgr0, bgr0, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
      wasm_v128_store(&page.rgba[i], wasm_v128_or(rgb0, opaque));
    }
    static_assert(kScreenPixels % 4 == 0);
    web_page_present(page.rgba, kScreenWidth, kScreenHeight);
  }
  const double end = emscripten_get_now();
  if (page.firstPresentMs < 0) page.firstPresentMs = end;
  page.presentMs += end - start;
  return 1;
}

void ShowSystemPointer(bool show) { web_page_show_pointer(show ? 1 : 0); }

// The browser's thread must never block: start-up's short waits pass at once.
void SleepMs(int32_t) {}

void WriteLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ShowErrorBox(const char* caption, const char* text) { web_page_error(caption, text); }

TimeOfDay LocalTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

// One site holds one issue: the browser's storage entry is the page's (page.js).
std::string UserStateDirectory(const std::string&) {
  if (!page.stateRestored) {
    web_page_restore_state(kStateFolder);
    page.stateRestored = true;
  }
  return kStateFolder;
}
