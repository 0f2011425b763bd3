#include "kit/config/config.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kit {
namespace {

constexpr const char* kConfigName = "config.txt";
constexpr int64_t kMaxTotalTime = 0x7FFFFFFF;

// The file's data on the disk before it is renamed into place.
bool SyncFile(FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// Puts a file in the place of another at once; Windows' rename refuses to replace.
bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// A whole C-style integer, or false.
bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0') return false;
  return true;  // out of range values come back saturated, and are clamped below
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

}  // namespace

void ParseConfig(const std::string& text, Config& config) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = Trim(line.substr(0, equals));
    long long value;
    if (!ParseInteger(Trim(line.substr(equals + 1)), value)) continue;
    auto clampInt = [&](int& field, long long low, long long high) {
      field = static_cast<int>(std::clamp(value, low, high));
    };
    if (key == "version") clampInt(config.version, 0, 0x7FFFFFFF);
    else if (key == "sampling_rate") clampInt(config.sampling_rate, 6000, 96000);
    else if (key == "amiga_blend") clampInt(config.amiga_blend, 0, 65536);
    else if (key == "force_track") clampInt(config.force_track, 0, 99);
    else if (key == "skip_time") clampInt(config.skip_time, 0, 86400);
    else if (key == "default_time") clampInt(config.default_time, 0, 86400);
    else if (key == "total_time") config.total_time = std::clamp<long long>(value, 0, kMaxTotalTime);
  }
}

std::string FormatConfig(const Config& config) {
  std::ostringstream out;
  out << "# sc68kit configuration\n"
      << "version = " << config.version << "\n"
      << "sampling_rate = " << config.sampling_rate << "\n"
      << "amiga_blend = " << config.amiga_blend << "\n"
      << "force_track = " << config.force_track << "\n"
      << "skip_time = " << config.skip_time << "\n"
      << "default_time = " << config.default_time << "\n"
      << "total_time = " << config.total_time << "\n";
  return out.str();
}

std::string UserDirectory(const char* explicitPath) {
  if (explicitPath) return explicitPath;
  if (const char* home = std::getenv("SC68_HOME"); home && *home) return home;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.sc68";
#ifdef _WIN32
  // Windows keeps programs' settings in the user's roaming application data.
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) return std::string(appData) + "\\sc68";
#endif
  return "";
}

std::string SharedDirectory(const char* explicitPath) {
  if (explicitPath) return explicitPath;
  if (const char* data = std::getenv("SC68_DATA"); data && *data) return data;
  return "";
}

std::string LoadConfig(const std::string& userDir, const std::string& sharedDir, Config& config) {
  config = Config{};
  for (const std::string& dir : {userDir, sharedDir}) {
    if (dir.empty()) continue;
    std::string path = dir + "/" + kConfigName;
    std::string text;
    if (ReadFile(path, text)) {
      ParseConfig(text, config);
      return path;
    }
  }
  return "";
}

bool SaveConfig(const std::string& userDir, const Config& config) {
  if (!IsDirectory(userDir)) return false;
  std::string path = userDir + "/" + kConfigName;
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  std::string text = FormatConfig(config);
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  written = (std::fflush(out) == 0) && written;
  written = SyncFile(out) && written;
  written = (std::fclose(out) == 0) && written;
  if (!written || !RenameOver(temporary, path)) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kit
