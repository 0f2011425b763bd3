// The few files the program itself reads and writes (the state file, the exported
// issue), handled so that nothing a user's folder holds can stall or mislead it:
// reading never blocks and takes regular files only; writing never goes through a
// link or into something that is not a regular file, and a file is replaced whole
// or not at all.
#pragma once
#include <cstddef>
#include <string>

enum class FileRead { kRead, kAbsent, kRefused };

// Reads `path` when it is a regular file (a link to one counts) of at most `maxBytes`.
// Opening never waits: a FIFO, a device or a folder is refused at once. On kRefused
// `reason` says why (the system's words, or "not a regular file", "too large").
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& reason);

// Writes `text` as the file `path`, in two steps that can also be taken separately:
// WriteTemporary puts it into a new temporary file in the same folder (created with
// O_CREAT | O_EXCL, so it never opens anything that exists already, a link or a FIFO
// included) and names it in `temporary`; RenameOver then puts that file in place of
// `path`, replacing whatever the name held (a link is replaced, never followed). On
// failure nothing is left of the attempt and `reason` holds the system's words
// ("No space left on device").
bool WriteTemporary(const std::string& path, const std::string& text, std::string& temporary, std::string& reason);
bool RenameOver(const std::string& temporary, const std::string& path, std::string& reason);
bool ReplaceFile(const std::string& path, const std::string& text, std::string& reason);

// A file name or other outside text made fit for a one-line message: control
// characters (and DEL) written as \n, \t, \xHH, and anything
// longer than `maxBytes` cut at a character boundary and ended with "…".
std::string MessageField(const std::string& text, size_t maxBytes = 160);
