// The kit's configuration file "config.txt": lines of `key = value` with
// C-style integers (decimal, 0x hex, 0 octal), an optional `# comment` after
// the value, and comment lines starting with '#' or ';'. Unknown keys,
// malformed lines (a NUL byte in the value included) and values outside their
// key's range are ignored (the setting keeps its default); of a key given on
// several lines, the last line understood counts. It is read from the user directory (SC68_HOME,
// else HOME + "/.sc68", else on Windows %APPDATA%\sc68), failing that from the
// shared one (SC68_DATA); only a regular file of at most kMaxConfigBytes is
// read.
//
// At shutdown the settings that changed during the run are written into the
// user's file, whole or not at all (a temporary file renamed over the old
// one, with the old one's permissions): every other line stays as the user
// wrote it, and a line whose value was not understood is never rewritten.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

constexpr int kConfigVersion = 1;
constexpr size_t kMaxConfigBytes = 64 * 1024;
constexpr const char* kConfigName = "config.txt";

struct Config {
  int version = kConfigVersion;
  int sampling_rate = 44100;  // 6000..96000 Hz
  int amiga_blend = 0x5000;   // 0..65536
  int force_track = 0;        // 0..99, 0 for none
  int skip_time = 4;          // 0..86400 s
  int default_time = 180;     // 0..86400 s; 0: a track without a length never ends
  int64_t total_time = 0;     // seconds played, ever; 0..2^31-1
};

// Sets the fields named in `text` with values it understands, leaving the others as they are.
void ParseConfig(const std::string& text, Config& config);
// A whole file for `config`, every key written.
std::string FormatConfig(const Config& config);
// `text` with the settings that differ between `before` and `after` set to
// their `after` values: the understood line of a changed key gets the new value in
// place (of a key named more than once, the last understood line, the one that
// counts); a changed key the text does not name is added at the end.
std::string UpdateConfigText(const std::string& text, const Config& before, const Config& after);

// The directories: an explicit path wins over the environment; empty when unknown.
std::string UserDirectory(const char* explicitPath);
std::string SharedDirectory(const char* explicitPath);

enum class ConfigFile { kRead, kAbsent, kRefused };
// Reads `path` when it is a regular file of at most kMaxConfigBytes; opening
// never blocks (a FIFO is refused, not waited on).
ConfigFile ReadConfigFile(const std::string& path, std::string& text);

// Defaults, then the user file, failing that the shared file. Returns the
// path that was read, or empty when none was.
std::string LoadConfig(const std::string& userDir, const std::string& sharedDir, Config& config);
// Writes the settings of `config` that differ from `asRead` (the values as
// loaded) into userDir/config.txt, when userDir names an existing directory;
// with no file there yet, the whole configuration is written. A file that
// cannot be read as a configuration (not a regular file, too large) is left
// alone. Temporary files that earlier writes left behind are removed. True
// when the file holds the configuration afterwards.
bool SaveConfig(const std::string& userDir, const Config& config, const Config& asRead = Config{});

}  // namespace kit
