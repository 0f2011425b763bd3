#include "kit/config/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/config/windows_compat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace kit {
namespace {

// Puts a file in the place of another at once; Windows' rename refuses to replace.
bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

constexpr int64_t kMaxTotalTime = 0x7FFFFFFF;
// A temporary file this old is left over from an interrupted write, whoever made it.
constexpr time_t kStaleTemporarySeconds = 60;

// One key of the file: its name, the values it takes, and its field.
struct Setting {
  const char* key;
  int64_t low;
  int64_t high;
  int64_t (*get)(const Config&);
  void (*set)(Config&, int64_t);
};

constexpr Setting kSettings[] = {
    {"version", 0, 0x7FFFFFFF, [](const Config& c) -> int64_t { return c.version; },
     [](Config& c, int64_t v) { c.version = static_cast<int>(v); }},
    {"sampling_rate", 6000, 96000, [](const Config& c) -> int64_t { return c.sampling_rate; },
     [](Config& c, int64_t v) { c.sampling_rate = static_cast<int>(v); }},
    {"amiga_blend", 0, 65536, [](const Config& c) -> int64_t { return c.amiga_blend; },
     [](Config& c, int64_t v) { c.amiga_blend = static_cast<int>(v); }},
    {"force_track", 0, 99, [](const Config& c) -> int64_t { return c.force_track; },
     [](Config& c, int64_t v) { c.force_track = static_cast<int>(v); }},
    {"skip_time", 0, 86400, [](const Config& c) -> int64_t { return c.skip_time; },
     [](Config& c, int64_t v) { c.skip_time = static_cast<int>(v); }},
    {"default_time", 0, 86400, [](const Config& c) -> int64_t { return c.default_time; },
     [](Config& c, int64_t v) { c.default_time = static_cast<int>(v); }},
    {"total_time", 0, kMaxTotalTime, [](const Config& c) -> int64_t { return c.total_time; },
     [](Config& c, int64_t v) { c.total_time = v; }},
};

constexpr const char* kBlanks = " \t\r";

// A line that names a known key: where its value stands, and whether it was understood.
struct SettingLine {
  const Setting* setting = nullptr;  // null: a comment, an unknown key or no setting at all
  bool understood = false;           // a whole integer within the key's range
  int64_t value = 0;
  size_t valueBegin = 0;  // the value's text, blanks and any comment left out
  size_t valueEnd = 0;
};

const Setting* FindSetting(const std::string& key) {
  for (const Setting& s : kSettings) {
    if (key == s.key) return &s;
  }
  return nullptr;
}

// A whole C-style integer, or false.
bool ParseInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 0);
  // The whole text: a NUL inside it ends strtoll's reading but not the value.
  if (end == text.c_str() || end != text.c_str() + text.size() || errno == ERANGE) return false;
  value = parsed;
  return true;
}

SettingLine ReadSettingLine(const std::string& line) {
  SettingLine result;
  size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string::npos || line[first] == '#' || line[first] == ';') return result;
  size_t equals = line.find('=');
  if (equals == std::string::npos) return result;
  size_t keyEnd = line.find_last_not_of(kBlanks, equals == 0 ? 0 : equals - 1);
  if (equals == 0 || keyEnd == std::string::npos || keyEnd < first) return result;
  result.setting = FindSetting(line.substr(first, keyEnd - first + 1));
  if (!result.setting) return result;

  size_t regionEnd = std::min(line.find('#', equals + 1), line.size());
  size_t begin = line.find_first_not_of(kBlanks, equals + 1);
  if (begin == std::string::npos || begin >= regionEnd) begin = regionEnd;
  size_t end = regionEnd;
  while (end > begin && std::string(kBlanks).find(line[end - 1]) != std::string::npos) --end;
  result.valueBegin = begin;
  result.valueEnd = end;
  int64_t value;
  if (ParseInteger(line.substr(begin, end - begin), value) && value >= result.setting->low &&
      value <= result.setting->high) {
    result.understood = true;
    result.value = value;
  }
  return result;
}

// Calls `each` with every line of `text`, without its '\n'.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    size_t newline = text.find('\n', at);
    size_t end = newline == std::string::npos ? text.size() : newline;
    each(text.substr(at, end - at), newline != std::string::npos);
    at = end + 1;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Removes `base`.tmpPID files in `dir` whose writer is gone or that have lain
// there too long for a write under way.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) return;
  const std::string prefix = base + ".tmp";
  std::vector<std::string> stale;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || !AllDigits(name.substr(prefix.size()))) continue;
    const pid_t writer = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    std::string path = dir + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    const bool writerGone = writer <= 0 || (kill(writer, 0) != 0 && errno == ESRCH);
    if (writerGone || writer == getpid() || now - info.st_mtime > kStaleTemporarySeconds) stale.push_back(path);
  }
  closedir(listing);
  for (const std::string& path : stale) unlink(path.c_str());
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

void ParseConfig(const std::string& text, Config& config) {
  ForEachLine(text, [&](const std::string& line, bool) {
    SettingLine setting = ReadSettingLine(line);
    if (setting.understood) setting.setting->set(config, setting.value);
  });
}

std::string FormatConfig(const Config& config) {
  std::string out = "# sc68kit configuration\n";
  for (const Setting& s : kSettings) out += std::string(s.key) + " = " + std::to_string(s.get(config)) + "\n";
  return out;
}

std::string UpdateConfigText(const std::string& text, const Config& before, const Config& after) {
  constexpr size_t kCount = sizeof kSettings / sizeof kSettings[0];
  // A key named on several lines takes the value of the last one understood (as
  // ParseConfig reads it), and only that line is rewritten.
  size_t lastUnderstood[kCount];
  std::fill(lastUnderstood, lastUnderstood + kCount, std::string::npos);
  size_t lineNumber = 0;
  ForEachLine(text, [&](const std::string& line, bool) {
    SettingLine found = ReadSettingLine(line);
    if (found.understood) lastUnderstood[found.setting - kSettings] = lineNumber;
    ++lineNumber;
  });
  bool named[kCount] = {};
  std::string out;
  out.reserve(text.size() + 64);
  lineNumber = 0;
  ForEachLine(text, [&](const std::string& line, bool hadNewline) {
    SettingLine found = ReadSettingLine(line);
    const Setting* s = found.setting;
    const size_t number = lineNumber++;
    if (s && s->get(before) != s->get(after)) {
      named[s - kSettings] = true;
      if (found.understood && number == lastUnderstood[s - kSettings]) {
        out += line.substr(0, found.valueBegin) + std::to_string(s->get(after)) + line.substr(found.valueEnd);
        if (hadNewline) out += '\n';
        return;
      }
    }
    out += line;
    if (hadNewline) out += '\n';
  });
  for (size_t i = 0; i < kCount; ++i) {
    const Setting& s = kSettings[i];
    if (named[i] || s.get(before) == s.get(after)) continue;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += std::string(s.key) + " = " + std::to_string(s.get(after)) + "\n";
  }
  return out;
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

ConfigFile ReadConfigFile(const std::string& path, std::string& text) {
  text.clear();
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ConfigFile::kAbsent : ConfigFile::kRefused;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxConfigBytes)) {
    close(fd);
    return ConfigFile::kRefused;
  }
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || text.size() + static_cast<size_t>(got) > kMaxConfigBytes) {
      close(fd);
      text.clear();
      return ConfigFile::kRefused;  // unreadable, or it grew past the limit as we read
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return ConfigFile::kRead;
}

std::string LoadConfig(const std::string& userDir, const std::string& sharedDir, Config& config) {
  config = Config{};
  for (const std::string& dir : {userDir, sharedDir}) {
    if (dir.empty()) continue;
    std::string path = dir + "/" + kConfigName;
    std::string text;
    if (ReadConfigFile(path, text) == ConfigFile::kRead) {
      ParseConfig(text, config);
      return path;
    }
  }
  return "";
}

bool SaveConfig(const std::string& userDir, const Config& config, const Config& asRead) {
  if (!IsDirectory(userDir)) return false;
  // A link is followed: the file it names is rewritten and the link stays.
  std::string target = userDir + "/" + kConfigName;
  struct stat link;
  if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
  }
  std::string text;
  const ConfigFile state = ReadConfigFile(target, text);
  if (state == ConfigFile::kRefused) return false;

  const size_t slash = target.rfind('/');
  RemoveStaleTemporaries(target.substr(0, slash), target.substr(slash + 1));

  const std::string updated = state == ConfigFile::kRead ? UpdateConfigText(text, asRead, config) : FormatConfig(config);
  if (state == ConfigFile::kRead && updated == text) return true;
  struct stat old;
  const bool keepMode = state == ConfigFile::kRead && stat(target.c_str(), &old) == 0;

  const std::string temporary = target + ".tmp" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
  if (fd < 0) return false;
  bool written = (!keepMode || fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, updated);
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (!written || !RenameOver(temporary, target)) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kit
