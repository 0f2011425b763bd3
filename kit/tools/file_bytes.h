// Whole files as bytes, for the kit's small tools.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/api68/message_text.h"

namespace kit::tools {

// Appends the file's bytes; false (errno saying why) when it cannot be opened or read.
inline bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool ok = !std::ferror(in);
  const int code = errno;
  std::fclose(in);
  errno = code;
  return ok;
}

// Writes the bytes as the whole file; false (errno saying why) when any step fails.
inline bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const int code = errno;
  if (std::fclose(out) != 0) return false;
  errno = code;
  return ok;
}

// "cannot read PATH: REASON", the system's reason from errno, on one line.
inline std::string CannotMessage(const char* verb, const char* path) {
  return std::string("cannot ") + verb + " " + kit::OneLineText(path) + ": " + std::strerror(errno);
}

}  // namespace kit::tools
