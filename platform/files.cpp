#include "platform/files.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool ReadFileText(const std::string& path, size_t limit, std::string& text, std::string& why) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) {
    why = "there is no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = fs::is_directory(status) ? "it is a folder, not a file" : "it is not a plain file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "it cannot be opened (no permission?)";
    return false;
  }
  text.assign(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    why = "reading it failed";
    return false;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  return true;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return stamp;
  stamp.present = true;
  const uintmax_t size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
  stamp.size = error ? 0 : static_cast<uint64_t>(size);
  const fs::file_time_type written = fs::last_write_time(path, error);
  stamp.writeTime = error ? 0 : static_cast<int64_t>(written.time_since_epoch().count());
  return stamp;
}
