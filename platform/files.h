// Reading the editors' files at run time (--preview): a file's text, and a stamp that
// changes whenever the file is saved, replaced or deleted. Plain standard C++, the same
// on every platform.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads at most `limit` + 1 bytes of the file at `path` into `text` (enough to tell
// that it is bigger than `limit`). False, with `why` in a few words, when there is
// no such file, it is no plain file, or it cannot be read.
bool ReadFileText(const std::string& path, size_t limit, std::string& text, std::string& why);

// What a file looks like from outside: whether it is there, its size and the time it
// was last written. Two stamps differ when the file was saved in between.
struct FileStamp {
  bool present = false;
  uint64_t size = 0;
  int64_t writeTime = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
