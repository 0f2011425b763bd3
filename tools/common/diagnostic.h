// The tools' one way of reporting a fault, the way compilers do:
//
//   file:line:column: message
//
// so that editors and build logs can jump to the place. The column is left out
// when it is 0, the line and column both when the line is 0 (a fault of the
// whole file). A fault with no file at all names the tool instead:
// "introtune: no 68000 assembler".
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tools {

inline std::string Diagnostic(const std::string& file, int32_t line, int32_t column, const std::string& message) {
  std::string where = file;
  if (line > 0) {
    where += ":" + std::to_string(line);
    if (column > 0) where += ":" + std::to_string(column);
  }
  return where + ": " + message;
}

// A failed open, read or write with the system's reason, as the failed call left it in
// errno: "cannot read the file: No such file or directory".
inline std::string Cannot(const std::string& what) { return what + ": " + std::strerror(errno); }

// One diagnostic on standard error.
inline void PrintDiagnostic(const std::string& file, int32_t line, int32_t column, const std::string& message) {
  std::fprintf(stderr, "%s\n", Diagnostic(file, line, column, message).c_str());
}

// A fault found deep in a tool's work, carried up to its main; what() is the
// whole diagnostic.
class DiagnosticError : public std::runtime_error {
 public:
  DiagnosticError(const std::string& file, int32_t line, int32_t column, const std::string& message)
      : std::runtime_error(Diagnostic(file, line, column, message)) {}
};

}  // namespace tools
