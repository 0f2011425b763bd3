#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Windows has no FIFOs to wait on and no links a plain open follows; its files open in
// binary mode and are not inherited by child processes.
constexpr int kReadFlags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;
int OpenFile(const char* path, int flags, int mode = 0) { return _open(path, flags, mode); }
long ReadSome(int fd, char* to, size_t size) { return _read(fd, to, static_cast<unsigned>(size)); }
long WriteSome(int fd, const char* from, size_t size) { return _write(fd, from, static_cast<unsigned>(size)); }
int SyncFile(int fd) { return _commit(fd); }
int CloseFile(int fd) { return _close(fd); }
int ProcessId() { return _getpid(); }
bool IsRegular(int fd) {
  struct _stat64 info;
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
#else
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr int kCreateMode = 0666;  // less the user's umask, as any new file
int OpenFile(const char* path, int flags, int mode = 0) { return open(path, flags, mode); }
long ReadSome(int fd, char* to, size_t size) { return read(fd, to, size); }
long WriteSome(int fd, const char* from, size_t size) { return write(fd, from, size); }
int SyncFile(int fd) { return fsync(fd); }
int CloseFile(int fd) { return close(fd); }
int ProcessId() { return getpid(); }
bool IsRegular(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
#endif

std::string SystemReason(int code) { return std::generic_category().message(code); }

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& reason) {
  text.clear();
  const int fd = OpenFile(path.c_str(), kReadFlags);
  if (fd < 0) {
    const int code = errno;
    reason = SystemReason(code);
    return code == ENOENT ? FileRead::kAbsent : FileRead::kRefused;
  }
  if (!IsRegular(fd)) {
    CloseFile(fd);
    reason = "not a regular file";
    return FileRead::kRefused;
  }
  char chunk[4096];
  for (;;) {
    const long got = ReadSome(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = SystemReason(errno);
      break;
    }
    if (got == 0) {
      CloseFile(fd);
      return FileRead::kRead;
    }
    if (text.size() + size_t(got) > maxBytes) {
      reason = "too large";
      break;
    }
    text.append(chunk, size_t(got));
  }
  CloseFile(fd);
  text.clear();
  return FileRead::kRefused;
}

bool WriteTemporary(const std::string& path, const std::string& text, std::string& temporary, std::string& reason) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // A name of this process's own beside the target; O_EXCL makes sure it is new.
  const std::string stem = (target.parent_path() / ("." + target.filename().string())).string() + "." +
                           std::to_string(ProcessId()) + ".";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(attempt) + ".new";
    fd = OpenFile(temporary.c_str(), kCreateFlags, kCreateMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = SystemReason(errno);
    temporary.clear();
    return false;
  }
  int failure = 0;
  for (size_t done = 0; done < text.size() && failure == 0;) {
    const long wrote = WriteSome(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      failure = wrote < 0 ? errno : ENOSPC;
    } else {
      done += size_t(wrote);
    }
  }
  if (failure == 0 && SyncFile(fd) != 0) failure = errno;
  if (CloseFile(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    std::remove(temporary.c_str());
    temporary.clear();
    reason = SystemReason(failure);
    return false;
  }
  return true;
}

bool RenameOver(const std::string& temporary, const std::string& path, std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code code;
  if (fs::is_directory(fs::symlink_status(path, code))) {
    code = std::make_error_code(std::errc::is_a_directory);
  } else {
    // rename replaces whatever the name held, a link included, without following it.
    fs::rename(temporary, path, code);
  }
  if (code) {
    std::remove(temporary.c_str());
    reason = code.message();
    return false;
  }
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& reason) {
  std::string temporary;
  return WriteTemporary(path, text, temporary, reason) && RenameOver(temporary, path, reason);
}

std::string MessageField(const std::string& text, size_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    if (c == '\n') {
      piece = "\\n";
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      piece = hex;
    } else {
      // A whole UTF-8 character at a time, so a cut never splits one.
      size_t length = 1;
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
      piece = text.substr(i, length);
      i += length - 1;
    }
    if (out.size() + piece.size() > maxBytes) return out + "…";
    out += piece;
  }
  return out;
}
