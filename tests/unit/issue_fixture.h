// Which issue the tests stand on. A build carries one issue (cmake -DVELDRUNE_ISSUE);
// the unit tests are of two kinds:
//   - tests of issue 22's own words (its sections' lines, charts, ticker, tune titles)
//     hold for an issue 22 build alone, and report themselves skipped in another;
//   - tests of the engine run in every build. The reader's cases are written against
//     issue 22's sections (their lengths, words and pictures), so in a build of another
//     issue its sections are replaced by issue 22's texts, read and checked from the
//     source tree as the preview reads a folder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/issue_names.h"
#include "platform/files.h"
#include "reader/content.h"
#include "reader/issue_check.h"

inline bool BuiltIssueIs22() { return std::strcmp(kIssueNumber, "22") == 0; }

#define SKIP_UNLESS_ISSUE_22()                                                             \
  if (!BuiltIssueIs22())                                                                   \
  GTEST_SKIP() << "holds issue 22's own words; this build carries issue " << kIssueNumber

// Puts issue 22's sections into the content store in place of the built issue's (a
// build of issue 22 keeps its own, which are the same). Fails the running test when the
// texts cannot be read or break a rule.
inline void UseIssue22Sections() {
  if (BuiltIssueIs22()) return;
  IssueText text;
  IssueFaults faults;
  const bool good = CompileIssueTexts(VELDRUNE_SOURCE_DIR "/issues/22", ReadFileText, text, faults);
  ASSERT_TRUE(good) << faults.count << " faults in issues/22, the first: " << FaultText(faults.listed.front());
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    const std::vector<std::string>& lines = text.sectionLines[s];
    for (int32_t i = 0; i <= kLastContentLine; ++i) {
      contentStore.lineText[i][s] = i >= 1 && i <= int32_t(lines.size()) ? lines[size_t(i) - 1] : "";
      contentStore.lineInk[i][s] = 0;
    }
    AssignSectionInks(contentStore, s);
  }
}
