// veldrune_issue_digest [OUT]
// What the built issue shows and plays, reduced to one 64-bit FNV-1a digest a line
// ("name digest"): its compiled text and titles, the embedded tunes and picture, the
// intro's art, the reader's text window at every window's worth of every section,
// frames of the intro, the intro tune's sound as the kit renders it and each reader
// tune's sound as libxmp renders it. The issue.identical test holds a build's digests
// against the committed ones (tests/golden/), so an issue that moves or is rebuilt
// must still look and sound the same. Writes to standard output, or to OUT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "content/content_data.h"
#include "embedded/backgroundBmp.h"
#include "embedded/introTune.h"
#include "gfx/background.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "gfx/sprites.h"
#include "intro/intro_art.h"
#include "kit/api68/api68.h"
#include "music/sc68_replay.h"
#include "music/tune_table.h"
#include "platform/audio_output.h"
#include "reader/content.h"
#include "reader/reader_state.h"
#include "reader/text_view.h"
#include "tests/double/platform_double.h"
#include "tests/unit/xm_offline.h"

namespace {

struct Digest {
  uint64_t value = 14695981039346656037ull;
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  void Add(const std::string& text) { Add(text.data(), text.size() + 1); }
};

std::string lines;

void Note(const std::string& name, const Digest& digest) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.value));
  lines += name + " " + hex + "\n";
}

template <typename T>
void NoteBytes(const std::string& name, const T* data, size_t count) {
  Digest d;
  d.Add(data, count * sizeof(T));
  Note(name, d);
}

void NoteText() {
  Digest sections;
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    for (int32_t i = 0; i < kSectionLineCount[s]; ++i) sections.Add(kSectionLines[s][i]);
  }
  Note("text.sections", sections);
  Digest titles;
  titles.Add(kIssueTitle);
  for (int32_t s = 1; s <= kSectionCount; ++s) titles.Add(kSectionTitles[s]);
  for (int32_t t = 1; t <= kTuneCount; ++t) titles.Add(std::string(kTuneTitles[t]) + "/" + kTuneComposers[t]);
  Note("text.titles", titles);
  Digest strips;
  strips.Add(kTickerMessage);
  strips.Add(kScrollerDedication);
  strips.Add(kScrollerCredits);
  Note("text.ticker_scroller", strips);
}

// The text window of each section, a window's worth of lines at a time.
void NoteSections() {
  for (int32_t s = 1; s <= kSectionCount; ++s) {
    Digest d;
    LoadSection(s);
    readerState.currentSection = s;
    readerState.shownSection = s;
    for (int32_t top = 1; top <= kSectionLineCount[s]; top += 32) {
      readerState.topLine = top;
      readerState.lineOffset = 0;
      CopyBackground();
      DrawTextView(top);
      d.Add(readerScreen.pixel, sizeof readerScreen.pixel);
    }
    char name[32];
    std::snprintf(name, sizeof name, "reader.section%02d", s);
    Note(name, d);
  }
}

void* Allocate(unsigned int size) { return std::malloc(size); }
void Release(void* ptr) { std::free(ptr); }

void NoteIntroTune(int32_t seconds) {
  api68_init_t init = {};
  init.alloc = Allocate;
  init.free = Release;
  init.sampling_rate = kSc68ReplayRate;
  api68_t* kit = api68_init(&init);
  if (!kit || api68_load_mem(kit, introTune, introTuneSize) != 0 || api68_play(kit, 1) != 0) {
    std::fprintf(stderr, "veldrune_issue_digest: the kit does not play the intro tune\n");
    std::exit(1);
  }
  std::vector<int16_t> pcm(static_cast<size_t>(seconds) * kSc68ReplayRate * 2);
  for (size_t at = 0; at < pcm.size() / 2; ++at) api68_process(kit, pcm.data() + 2 * at, 1);
  api68_shutdown(kit);
  NoteBytes("sound.intro_tune", pcm.data(), pcm.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: veldrune_issue_digest [OUT]\n");
    return 2;
  }
  NoteText();
  NoteBytes("embedded.background", backgroundBmp, backgroundBmpSize);
  NoteBytes("embedded.intro_tune", introTune, introTuneSize);
  NoteBytes("art.intro_font", kIntroFontTable, 4096);
  NoteBytes("art.wire_points", &kWireWordPoints[0][0], 37 * 3);
  NoteBytes("art.wire_edges", &kWireWordEdges[0][0], 28 * 2);
  NoteBytes("art.reader_font", kFontAtlasBytes, kFontAtlasSize);

  ResetPlatformDouble();
  if (Startup() != 0) {
    std::fprintf(stderr, "veldrune_issue_digest: start-up failed\n");
    return 1;
  }
  SetTuneTitles();
  SetTuneByteCounts();
  for (int32_t n = 1; n <= kTuneCount; ++n) {
    NoteBytes("embedded.tune" + std::to_string(n), tuneTable.module[n], static_cast<size_t>(tuneTable.byteCount[n]));
    const std::vector<int16_t> pcm = RenderWithLibxmp(tuneTable.module[n], tuneTable.byteCount[n], 20 * kAudioRate);
    NoteBytes("sound.tune" + std::to_string(n), pcm.data(), pcm.size());
  }
  // The intro: every frame of its first 20 seconds, as presented.
  Digest intro;
  platformDouble.onPresent = [&intro](int32_t, const ScreenBuffer& screen) {
    intro.Add(screen.pixel, sizeof screen.pixel);
  };
  for (int32_t frame = 0; frame < 20 * 60; ++frame) IntroFrame();
  platformDouble.onPresent = nullptr;
  Note("intro.frames", intro);
  StopSc68Replay();
  NoteSections();
  NoteIntroTune(20);

  if (argc == 1) {
    std::fputs(lines.c_str(), stdout);
    return 0;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fputs(lines.c_str(), out) < 0 || std::fclose(out) != 0) {
    std::fprintf(stderr, "veldrune_issue_digest: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
