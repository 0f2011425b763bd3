#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The system's reason, as the rest of a sentence: "permission denied".
std::string Reason(const std::error_code& error) {
  std::string text = error.message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Missing outright (the file, or a folder on its way): nothing wrong but its absence.
bool Missing(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// The file's status, following links; a missing file is no error.
fs::file_status Status(const std::string& path, std::error_code& error) {
  const fs::file_status status = fs::status(path, error);
  if (error && Missing(error)) error.clear();
  return status;
}

}  // namespace

bool ReadFileText(const std::string& path, size_t limit, std::string& text, std::string& why) {
  std::error_code error;
  const fs::file_status status = Status(path, error);
  if (error) {
    why = Reason(error);
    return false;
  }
  if (!fs::exists(status)) {
    why = "there is no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = fs::is_directory(status) ? "it is a folder, not a file" : "it is not a plain file";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = errno != 0 ? Reason(std::error_code(errno, std::generic_category())) : "it cannot be opened";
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

bool IsFolder(const std::string& path, std::string& why) {
  std::error_code error;
  const fs::file_status status = Status(path, error);
  if (error) {
    why = Reason(error);
    return false;
  }
  if (!fs::exists(status)) {
    why = "there is no such folder";
    return false;
  }
  if (!fs::is_directory(status)) {
    why = "it is not a folder";
    return false;
  }
  return true;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  std::error_code error;
  const fs::file_status status = Status(path, error);
  if (error) {
    stamp.error = error.value();
    return stamp;
  }
  if (!fs::exists(status)) return stamp;
  stamp.present = true;
  stamp.permissions = static_cast<uint32_t>(status.permissions());
  const uintmax_t size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
  stamp.size = error ? 0 : static_cast<uint64_t>(size);
  const fs::file_time_type written = fs::last_write_time(path, error);
  stamp.writeTime = error ? 0 : static_cast<int64_t>(written.time_since_epoch().count());
  return stamp;
}
