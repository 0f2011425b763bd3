// The framebuffer window on SDL2: a borderless window over the whole desktop with the
// 800 x 600 picture scaled up as large as fits (whole-number scaling where the screen
// allows it), black bars around it and sharp pixels. Alt+Enter switches to an
// 800 x 600 window and back.
//
// The full-screen window is created, and put back, with the desktop's own position and
// size: without a window manager nobody else would move or resize it, and SDL would
// draw for the whole screen into a window that stayed 800 x 600.
//
// On screens up to kSoftwareRenderPixels SDL's software renderer draws straight into
// the window's shared-memory image: the frame is one copy into the streaming texture
// and one blit, with no OpenGL in between (on a machine without a GPU, OpenGL runs on
// a software rasterizer that costs several times the whole frame). Larger screens
// keep SDL's accelerated choice, where scaling on the CPU would cost more. The
// SDL_RENDER_DRIVER setting of the environment overrides both.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/input_state.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "gfx/screen.h"

namespace {

constexpr int kSoftwareRenderPixels = 1920 * 1200;

struct WindowState {
  bool closeEndsProgram = true;
  bool ask = false;
  bool windowed = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool fullScreen = true;
  SDL_Rect desktop{0, 0, kScreenWidth, kScreenHeight};  // the display's bounds
  FramePacing pacing;
};

WindowState windowState;

Key KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_TAB: return kKeyTab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kKeyShift;
    case SDLK_F1: return kKeyF1;
    case SDLK_F3: return kKeyF3;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKeyReturn;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kKeyControl;
    case SDLK_f: return kKeyF;
    default: return kKeyCount;
  }
}

void ApplyScaling() {
  // Whole-number scaling where it fits at least once; aspect-correct otherwise.
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(windowState.renderer, &outputWidth, &outputHeight);
  const bool integerFits = outputWidth >= kScreenWidth && outputHeight >= kScreenHeight;
  SDL_RenderSetIntegerScale(windowState.renderer, integerFits ? SDL_TRUE : SDL_FALSE);
  SDL_RenderSetLogicalSize(windowState.renderer, kScreenWidth, kScreenHeight);
}

void ToggleFullScreen() {
  windowState.fullScreen = !windowState.fullScreen;
  if (windowState.fullScreen) {
    const SDL_Rect& desktop = windowState.desktop;
    SDL_SetWindowPosition(windowState.window, desktop.x, desktop.y);
    SDL_SetWindowSize(windowState.window, desktop.w, desktop.h);
    SDL_SetWindowFullscreen(windowState.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(windowState.window, 0);
    SDL_SetWindowSize(windowState.window, kScreenWidth, kScreenHeight);
    SDL_SetWindowPosition(windowState.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  ApplyScaling();
}

void DispatchEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      NotePointerMove(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      NotePointerMove(event.button.x, event.button.y);
      if (event.button.button == SDL_BUTTON_LEFT) NoteLeftButton(event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      int32_t direction = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) direction = -direction;
      NoteWheel(direction);
      break;
    }
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        if (!event.key.repeat) ToggleFullScreen();
        break;
      }
      if (!event.key.repeat) NoteKey(KeyOf(event.key.keysym.sym), true);
      break;
    case SDL_TEXTINPUT:
      NoteTypedText(event.text.text);
      break;
    case SDL_KEYUP:
      NoteKey(KeyOf(event.key.keysym.sym), false);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ApplyScaling();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while we were away must not stay down.
        for (int32_t k = 0; k < kKeyCount; ++k) NoteKey(Key(k), false);
        NoteLeftButton(false);
      }
      break;
    case SDL_QUIT:
      // The system's close command. Full screen ignores it unless told otherwise (the
      // program polls ESC itself and runs on); a window's close button ends the program,
      // which reads the request and leaves its loops.
      if (windowState.closeEndsProgram || !windowState.fullScreen) NoteCloseRequest();
      break;
    default:
      break;
  }
}

bool WindowIsActive() {
  const Uint32 flags = SDL_GetWindowFlags(windowState.window);
  if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
  return (flags & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0;
}

// Starts SDL's video on a real display. Unless the user names a driver, only the
// displays that the environment points at are tried, so a machine without one fails
// quietly instead of landing on an invisible off-screen driver.
// The program opens its window silently or not at all; with VELDRUNE_DEBUG set in
// the environment, SDL's reason for a failure goes to standard error.
int32_t OpenFailed(const char* step) {
  const char* debug = SDL_getenv("VELDRUNE_DEBUG");
  if (debug && *debug) std::fprintf(stderr, "veldrune: %s: %s\n", step, SDL_GetError());
  return 0;
}

bool StartVideo() {
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
#ifdef _WIN32
  // Windows has one display driver.
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
#endif
  const char* candidates[3];
  int count = 0;
  const char* display = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (display && *display) candidates[count++] = "x11";
  if (wayland && *wayland) candidates[count++] = "wayland";
  candidates[count++] = "kmsdrm";
  std::string reasons;
  for (int i = 0; i < count; ++i) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, candidates[i], SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reasons += std::string(reasons.empty() ? "" : "; ") + candidates[i] + ": " + SDL_GetError();
  }
  SDL_SetError("%s", reasons.c_str());
  return false;
}

}  // namespace

void SetCloseEndsProgram(bool closeEnds) { windowState.closeEndsProgram = closeEnds; }

void SetOpenOptions(bool ask, bool windowed) {
  windowState.ask = ask;
  windowState.windowed = windowed;
}

int32_t Open(const char* title, int32_t width, int32_t height) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!StartVideo()) return OpenFailed("no display");
  if (SDL_GetDisplayBounds(0, &windowState.desktop) != 0) windowState.desktop = SDL_Rect{0, 0, width, height};
  const SDL_Rect& desktop = windowState.desktop;
  if (desktop.w * desktop.h <= kSoftwareRenderPixels) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  windowState.fullScreen = !windowState.windowed;
  windowState.window =
      windowState.fullScreen
          ? SDL_CreateWindow(title, desktop.x, desktop.y, desktop.w, desktop.h,
                             SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN)
          : SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
  if (!windowState.window) return OpenFailed("window");
  // The frame pacing keeps the software renderer at 60 frames a second; asking it for
  // the retrace as well would make SDL wait a second time.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const Uint32 rendererFlags = driver && SDL_strcasecmp(driver, "software") == 0
                                   ? SDL_RENDERER_SOFTWARE
                                   : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
  windowState.renderer = SDL_CreateRenderer(windowState.window, -1, rendererFlags);
  if (!windowState.renderer && (rendererFlags & SDL_RENDERER_SOFTWARE)) {
    // The window's image could not be had directly: any renderer SDL offers will do.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  }
  if (!windowState.renderer) windowState.renderer = SDL_CreateRenderer(windowState.window, -1, 0);
  if (!windowState.renderer) return OpenFailed("renderer");
  windowState.texture = SDL_CreateTexture(windowState.renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!windowState.texture) return OpenFailed("texture");
  ApplyScaling();
  SDL_StartTextInput();  // typed characters arrive as SDL_TEXTINPUT
  SDL_SetRenderDrawColor(windowState.renderer, 0, 0, 0, 255);
  SDL_RenderClear(windowState.renderer);
  SDL_RenderPresent(windowState.renderer);
  return 1;
}

namespace {

void WaitForFrameTime() {
  const PacingClock::duration wait = TimeToWait(windowState.pacing, PacingClock::now());
  if (wait > PacingClock::duration::zero()) std::this_thread::sleep_for(wait);
}

// The texture's format is 0x00RRGGBB in 32 bits, as the buffer is: its rows go into
// the texture's own memory unchanged.
bool CopyToTexture(const ScreenBuffer& screen) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(windowState.texture, nullptr, &pixels, &pitch) != 0) return false;
  constexpr size_t kRowBytes = size_t(kScreenWidth) * sizeof(uint32_t);
  if (pitch == int(kRowBytes)) {
    std::memcpy(pixels, screen.pixel, kRowBytes * kScreenHeight);
  } else {
    for (int32_t y = 0; y < kScreenHeight; ++y) {
      std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch), screen.pixel + y * kScreenWidth,
                  kRowBytes);
    }
  }
  SDL_UnlockTexture(windowState.texture);
  return true;
}

}  // namespace

int32_t Present(const ScreenBuffer& screen) {
  // The frame that ran since the last Present has read its input; the messages
  // dispatched now are the next frame's.
  BeginMessageBatch();
  SDL_Event event;
  while (SDL_PollEvent(&event)) DispatchEvent(event);
  if (!windowState.window) return 1;
  if (!WindowIsActive()) {
    // Nothing is shown, but the frame still takes its time: speeds are per frame.
    WaitForFrameTime();
    NoteFrameShown(windowState.pacing, PacingClock::now());
    return 1;
  }
  if (!CopyToTexture(screen)) return 0;
  SDL_RenderClear(windowState.renderer);
  SDL_RenderCopy(windowState.renderer, windowState.texture, nullptr, nullptr);
  WaitForFrameTime();
  SDL_RenderPresent(windowState.renderer);
  NoteFrameShown(windowState.pacing, PacingClock::now());
  return 1;
}
