// The kit's configuration file "config.txt": lines of `key = value` with
// C-style integers (decimal, 0x hex, 0 octal). Unknown keys and malformed
// lines are ignored, values are clamped to their ranges. It is read from the
// user directory (SC68_HOME, else HOME + "/.sc68", else on Windows
// %APPDATA%\sc68), failing that from the
// shared one (SC68_DATA), and written back into the user directory, whole or
// not at all: a temporary file is renamed over the old one.
#pragma once
#include <cstdint>
#include <string>

namespace kit {

constexpr int kConfigVersion = 1;

struct Config {
  int version = kConfigVersion;
  int sampling_rate = 44100;  // 6000..96000 Hz
  int amiga_blend = 0x5000;   // 0..65536
  int force_track = 0;        // 0..99, 0 for none
  int skip_time = 4;          // 0..86400 s
  int default_time = 180;     // 0..86400 s
  int64_t total_time = 0;     // seconds played, ever; 0..2^31-1
};

// Sets the fields named in `text`, leaving the others as they are.
void ParseConfig(const std::string& text, Config& config);
std::string FormatConfig(const Config& config);

// The directories: an explicit path wins over the environment; empty when unknown.
std::string UserDirectory(const char* explicitPath);
std::string SharedDirectory(const char* explicitPath);

// Defaults, then the user file, failing that the shared file. Returns the
// path that was read, or empty when none was.
std::string LoadConfig(const std::string& userDir, const std::string& sharedDir, Config& config);
// Writes userDir/config.txt when userDir names an existing directory. True when written.
bool SaveConfig(const std::string& userDir, const Config& config);

}  // namespace kit
