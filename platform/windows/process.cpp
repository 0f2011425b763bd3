// What a Windows program sets up for itself before its window opens: the system's
// scaling left to us (per-monitor DPI awareness, so full screen is drawn at the
// screen's own resolution instead of being stretched and blurred), a 1 ms timer
// resolution (so a 1 ms sleep in the reader loop is 1 ms, not a 15.6 ms tick), and
// standard output for a program built without a console window.
//
// This file is linked into the Windows executable itself (not a library), and its
// work runs from a static initialiser, so it is done before main and before the
// first window, whatever the program does first.
#include <windows.h>

#include <cstdio>

namespace {

// Handles the parent handed over (a pipe or a file, as with "veldrune > out.txt")
// are kept as they are. A program started from a console window gets no handles,
// being a windows program: it attaches to its parent's console and points standard
// output and error at it, so "Error loading song..." still shows there.
bool HasUsableHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void ConnectStandardOutput() {
  if (HasUsableHandle(STD_OUTPUT_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  if (!HasUsableHandle(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
}

// Per-monitor awareness (version 2 from Windows 10 1703, else version 1 from 8.1),
// failing that the whole system's DPI (Vista and later). The newer calls are looked
// up at run time so the program still starts on older systems.
void BecomeDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  using SetAwareness = HRESULT(WINAPI*)(int);
  const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
  constexpr int kProcessPerMonitorDpiAware = 2;
  if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
    auto setContext = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (setContext && setContext(kPerMonitorAwareV2)) return;
  }
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto setAwareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (setAwareness && setAwareness(kProcessPerMonitorDpiAware) == S_OK) return;
  }
  SetProcessDPIAware();
}

struct WindowsProcess {
  WindowsProcess() {
    ConnectStandardOutput();
    BecomeDpiAware();
    // The system restores its own resolution when the process ends, however it ends.
    timeBeginPeriod(1);
  }
};

const WindowsProcess windowsProcess;

}  // namespace

// The program ends with _exit (std::_Exit) while other threads still run: SDL's, the
// graphics driver's. The C runtime's _exit calls ExitProcess, which stops those threads
// wherever they are and then runs every DLL's detach code, which can wait for ever on a
// lock a stopped thread held. An immediate end is what _exit means, so the link sends
// its calls here (-Wl,--wrap=_exit) and the process is terminated as it stands, with
// the status it asked for.
extern "C" [[noreturn]] void __wrap__exit(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}
