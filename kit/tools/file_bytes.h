// Whole files as bytes, for the kit's small tools. Each failure comes back as one line,
// "cannot read PATH: REASON" or "cannot write PATH: REASON", the path made fit for a
// message and the reason the system's where it has one.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/api68/message_text.h"

namespace kit::tools {

// The largest file the tools read: the same as the largest music file api68_load_file reads.
constexpr size_t kMaxFileBytes = 16u << 20;

inline std::string CannotMessage(const char* verb, const char* path, const char* reason) {
  return std::string("cannot ") + verb + " " + kit::OneLineText(path) + ": " + reason;
}

// "cannot read PATH: REASON", the system's reason from errno.
inline std::string CannotMessage(const char* verb, const char* path) {
  return CannotMessage(verb, path, std::strerror(errno));
}

// Reads a regular file of at most kMaxFileBytes whole into `bytes`. Opening never waits
// (a FIFO is refused, not waited on) and a device or a file larger than the limit (a
// sparse giant) is refused before a byte of it is read.
inline bool ReadFile(const char* path, std::vector<uint8_t>& bytes, std::string& error) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = CannotMessage("read", path);
    return false;
  }
  auto refuse = [&](const std::string& message) {
    ::close(fd);
    error = message;
    return false;
  };
  struct stat status;
  if (fstat(fd, &status) != 0) return refuse(CannotMessage("read", path));
  if (!S_ISREG(status.st_mode)) return refuse(CannotMessage("read", path, "not a regular file"));
  const char* tooLarge = "larger than 16 MiB";
  static_assert(kMaxFileBytes == 16u << 20, "the message names the limit");
  if (static_cast<uint64_t>(status.st_size) > kMaxFileBytes) return refuse(CannotMessage("read", path, tooLarge));
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(CannotMessage("read", path));
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kMaxFileBytes) return refuse(CannotMessage("read", path, tooLarge));  // it grew
  }
  ::close(fd);
  return true;
}

// Whether `output` may be written by a run that reads `input`: it is not there yet, or it
// is a regular file (a link to one counts: the link is replaced) other than the input,
// the same file by device and inode whatever its name. A FIFO, a device or a folder is
// refused rather than waited on or replaced.
inline bool CheckOutput(const char* input, const char* output, std::string& error) {
  struct stat out;
  if (stat(output, &out) != 0) return true;
  if (!S_ISREG(out.st_mode)) {
    error = CannotMessage("write", output, "not a regular file");
    return false;
  }
  struct stat in;
  if (input && stat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    error = CannotMessage("write", output, "the same file as the input");
    return false;
  }
  return true;
}

// Writes the bytes as the whole file: into a new file of this run's own beside `path`
// (O_CREAT | O_EXCL, so nothing that exists is opened or written through), then renamed
// over `path` once it is whole and on disk. A failure part way (a full disk) leaves the
// file that was there as it was, and nothing beside it.
inline bool WriteFile(const char* path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = std::string(path) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = CannotMessage("write", path);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      ok = false;
    } else {
      done += static_cast<size_t>(put);
    }
  }
  ok = ok && fsync(fd) == 0;
  int code = errno;
  if (::close(fd) != 0 && ok) ok = false, code = errno;
  if (ok && std::rename(temporary.c_str(), path) != 0) ok = false, code = errno;
  if (!ok) {
    std::remove(temporary.c_str());
    errno = code;
    error = CannotMessage("write", path);
  }
  return ok;
}

}  // namespace kit::tools
