#include "reader/content.h"

#include "reader/reader_state.h"

ContentStore contentStore;
std::string issueTitle;
const char* const* sectionTitles = kSectionTitles;
std::string viewLines[kLastContentLine + 1];

namespace {

constexpr std::string_view kEndTag = "<END>";

// The colour tags; a tag's ink is its place in this list plus one.
constexpr std::string_view kColourTags[] = {"<WHITE>", "<RED>",    "<GREEN>",  "<BLUE>",
                                            "<GREY>",  "<YELLOW>", "<PURPLE>", "<CYAN>"};

// The ink a colour tag line selects, or 0 for any other line.
int32_t ColourTagInk(const std::string& line) {
  for (int32_t t = 0; t < 8; ++t) {
    if (line == kColourTags[t]) return t + 1;
  }
  return 0;
}

}  // namespace

void AssignSectionInks(ContentStore& store, int32_t section) {
  int32_t ink = 1;
  for (int32_t line = 1; line <= kLastContentLine; ++line) {
    std::string& text = store.lineText[line][section];
    if (text == kEndTag) return;
    const int32_t tagInk = ColourTagInk(text);
    if (tagInk != 0) {
      text.clear();
      ink = tagInk;
    }
    store.lineInk[line][section] = ink;
  }
}

void AssignInks() {
  for (int32_t s = 1; s <= kLastSection; ++s) AssignSectionInks(contentStore, s);
}

int32_t SectionEndLine(int32_t section) {
  for (int32_t i = 0; i <= kLastContentLine; ++i) {
    if (contentStore.lineText[i][section] == kEndTag) return i;
  }
  return 1;
}

void LoadSection(int32_t section) {
  int32_t lineCount = -1;
  for (int32_t i = 0; i <= kLastContentLine; ++i) {
    viewLines[i] = contentStore.lineText[i][section];
    if (lineCount < 0 && viewLines[i] == kEndTag) lineCount = i;
  }
  readerState.lineCount = lineCount < 0 ? 1 : lineCount;
  readerState.topLine = 1;
  readerState.lineOffset = 1;
}
