// The few POSIX calls the configuration file uses, on Windows (MinGW-w64): files
// are opened in binary mode and not inherited, there are no symbolic links or
// permission bits to carry over, and a process is alive while it can be opened.
#pragma once
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif

namespace kit {

inline int lstat(const char* path, struct stat* info) { return stat(path, info); }

inline char* realpath(const char* path, char*) { return _fullpath(nullptr, path, 0); }

inline int fchmod(int, int) { return 0; }

inline int fsync(int fd) { return _commit(fd); }

inline int kill(int pid, int) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process) {
    CloseHandle(process);
    return 0;
  }
  errno = GetLastError() == ERROR_INVALID_PARAMETER ? ESRCH : EPERM;
  return -1;
}

}  // namespace kit
#endif
