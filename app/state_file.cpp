#include "app/state_file.h"

#include <charconv>
#include <filesystem>
#include <vector>

#include "content/issue_names.h"
#include "platform/file_io.h"

namespace {

// The first line. A file of the first form names no issue: it is read as this issue's
// (each issue keeps its state in a folder of its own), its place checked against the
// sections like any other (app/resume.cpp).
constexpr std::string_view kMagic = "veldrune-state 2";
constexpr std::string_view kMagicWithoutIssue = "veldrune-state 1";
constexpr std::string_view kIssueField = "issue ";
constexpr std::string_view kEnd = "end";

struct Field {
  std::string_view name;
  int32_t ResumeState::*value;
  int32_t low;
  int32_t high;
};

constexpr Field kFields[] = {
    {"section", &ResumeState::section, 1, 13},  {"line", &ResumeState::line, 1, 5000},
    {"tune", &ResumeState::tune, 1, 4},         {"sound-off", &ResumeState::soundOff, 0, 1},
    {"volume", &ResumeState::volume, 1, kVolumeSteps},
};

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);  // a last line without its newline: cut short
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string FormatResumeState(const ResumeState& state) {
  std::string text(kMagic);
  text += '\n';
  text += std::string(kIssueField) + kIssueNumber + "\n";
  for (const Field& f : kFields) text += std::string(f.name) + " " + std::to_string(state.*f.value) + "\n";
  text += kEnd;
  text += '\n';
  return text;
}

bool ParseResumeState(std::string_view text, ResumeState& out) {
  if (text.size() > size_t(kStateFileMaxBytes) || text.empty() || text.back() != '\n') return false;
  std::vector<std::string_view> lines = Lines(text);
  if (lines.empty()) return false;
  if (lines.front() == kMagic) {
    // Another issue's state (copied, or left by a build of another issue) is not ours.
    if (lines.size() < 2 || lines[1] != std::string(kIssueField) + kIssueNumber) return false;
    lines.erase(lines.begin() + 1);
  } else if (lines.front() != kMagicWithoutIssue) {
    return false;
  }
  constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];
  if (lines.size() != kFieldCount + 2 || lines.back() != kEnd) return false;
  ResumeState state;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field& f = kFields[i];
    const std::string_view line = lines[i + 1];
    if (line.size() <= f.name.size() + 1 || line.substr(0, f.name.size()) != f.name || line[f.name.size()] != ' ')
      return false;
    const std::string_view number = line.substr(f.name.size() + 1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return false;
    if (value < f.low || value > f.high) return false;
    state.*f.value = value;
  }
  out = state;
  return true;
}

bool LoadResumeState(const std::string& path, ResumeState& out) {
  // Only a regular file is read, and opening it never waits: a FIFO or a device in
  // its place (or a link to one) is ignored at once.
  std::string text, reason;
  if (ReadRegularFile(path, size_t(kStateFileMaxBytes), text, reason) != FileRead::kRead) return false;
  return ParseResumeState(text, out);
}

bool SaveResumeState(const std::string& path, const ResumeState& state) {
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), code);
  std::string reason;
  return ReplaceFile(path, FormatResumeState(state), reason);
}
