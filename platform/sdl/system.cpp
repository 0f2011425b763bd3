// The rest of the operating system: pointer visibility, sleeping, standard output,
// message boxes, the time of day and the state folder.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/platform.h"

void ShowSystemPointer(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SleepMs(int32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void WriteLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ShowErrorBox(const char* caption, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

TimeOfDay LocalTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

#ifdef _WIN32
// Windows keeps a program's own files for one user on one machine in the local
// application data folder (HOME is usually unset there).
std::string UserStateDirectory(const std::string& programName) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local && local[0] != '\0') return std::string(local) + "\\" + programName;
  return std::string();
}
#else
std::string UserStateDirectory(const std::string& programName) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/" + programName;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/state/" + programName;
  return std::string();
}
#endif
