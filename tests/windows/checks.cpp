// veldrune_windows_checks: what the Windows edition sets up for itself, looked at
// from inside a Windows process built like the program (a windows program with the
// same process settings, linked against the same libraries).
//   veldrune_windows_checks song      starts the program's own way with a tune that
//                                     does not load: "Error loading song..." on
//                                     standard output, status 1
//   veldrune_windows_checks console   as a Command Prompt starts a windows program:
//                                     makes a console of its own, starts "song" in
//                                     a process of its own with no handles passed,
//                                     then prints the console's text and the
//                                     child's status ("status N")
//   veldrune_windows_checks process   prints "dpi N" (the process's DPI awareness:
//                                     2 is per monitor) and "config DIR" (the kit's
//                                     user directory) and "save N N" (whether the
//                                     kit wrote its settings, then wrote them over)
//                                     and "state DIR" (the program's state folder,
//                                     empty when there is none)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/platform.h"
#include "kit/config/config.h"

namespace {

int StartSongFromConsole() {
  // Each step that fails says which and why, so that a failure names its cause; the
  // lines go out as they are printed, so a step that never returns still shows how far
  // the run came.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::printf("console check started\n");
  if (!AllocConsole()) {
    std::printf("no console of its own: error %lu\n", static_cast<unsigned long>(GetLastError()));
    return 3;
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" song";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
    std::printf("could not start the song: error %lu\n", static_cast<unsigned long>(GetLastError()));
    return 4;
  }
  WaitForSingleObject(child.hProcess, 60000);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);

  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    std::printf("could not read the console: error %lu (song status %lu)\n", static_cast<unsigned long>(GetLastError()),
                static_cast<unsigned long>(status));
    return 5;
  }
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::string line(info.dwSize.X, ' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(screen, line.data(), info.dwSize.X, COORD{0, row}, &read);
    line.resize(read);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) std::printf("%s\n", line.c_str());
  }
  std::printf("status %lu\n", static_cast<unsigned long>(status));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "console") == 0) return StartSongFromConsole();
  if (argc == 2 && std::strcmp(argv[1], "song") == 0) {
    static const unsigned char kNotATune[64] = {'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'};
    return StartupWithTune(kNotATune, sizeof kNotATune) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "process") == 0) {
    using GetContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    auto getContext = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto getAwareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    const int awareness = (getContext && getAwareness) ? getAwareness(getContext()) : -1;
    wchar_t temporary[MAX_PATH];
    char folder[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    WideCharToMultiByte(CP_UTF8, 0, temporary, -1, folder, MAX_PATH, nullptr, nullptr);
    DeleteFileA((std::string(folder) + "config.txt").c_str());
    const kit::Config asRead;
    kit::Config config;
    const bool first = kit::SaveConfig(folder, config, asRead);
    config.sampling_rate = 48000;
    const bool second = kit::SaveConfig(folder, config, asRead);
    kit::Config readBack;
    kit::LoadConfig(folder, "", readBack);
    std::printf("dpi %d\nconfig %s\nsave %d %d\nstate %s\n", awareness, kit::UserDirectory(nullptr).c_str(), first,
                second && readBack.sampling_rate == 48000, UserStateDirectory("veldrune").c_str());
    std::fflush(stdout);
    return 0;
  }
  std::fprintf(stderr, "usage: veldrune_windows_checks song|console|process\n");
  return 2;
}
