// The names the built issue goes by, from its issue.txt (cmake/Issue.cmake writes the
// definitions into the build's generated/issue_names.cpp): two issues installed side
// by side differ in each.
#pragma once

extern const char* const kProgramName;     // "veldrune", "veldrune-23": the command, its state folder
extern const char* const kIssueNumber;     // "22"
extern const char* const kExportHtmlFile;  // "veldrune-22.html": --export's page
