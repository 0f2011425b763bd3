// Reading the editors' files at run time (--preview): a file's text, and a stamp that
// changes whenever the file is saved, replaced, deleted or given other permissions.
// Plain standard C++, the same on every platform.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads at most `limit` + 1 bytes of the file at `path` into `text` (enough to tell
// that it is bigger than `limit`). False, with `why` in a few words, when it cannot:
// "there is no such file", "it is a folder, not a file", "it is not a plain file", or
// the system's reason in small letters ("permission denied", "too many levels of
// symbolic links").
bool ReadFileText(const std::string& path, size_t limit, std::string& text, std::string& why);

// True when `path` is a folder (or a link to one). False, with `why`, when it is not:
// "there is no such folder", "it is not a folder", or the system's reason.
bool IsFolder(const std::string& path, std::string& why);

// What a file looks like from outside: whether it is there, its size, the time it was
// last written and its permissions, or the system's reason it cannot be looked at.
// Two stamps differ when the file was saved, or made readable, in between.
struct FileStamp {
  bool present = false;
  int32_t error = 0;  // the system's error when it could not be looked at; 0 when it is simply missing
  uint64_t size = 0;
  int64_t writeTime = 0;
  uint32_t permissions = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
