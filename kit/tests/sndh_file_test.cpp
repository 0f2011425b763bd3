// SNDH headers as players take them: the tags with and without HDNS, the
// default sub-tune written straight before HDNS, the per-sub-tune lengths
// (FRMS, TIME) and hardware (FLAG), damaged headers refused with their
// reason, and every truncation read without going past the bytes given.
#include "kit/formats/sndh_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit_test_support.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

std::string Long(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Word(uint32_t v) { return {char(v >> 8), char(v)}; }

// An SNDH file whose three entries branch (bra.w) to the code after the
// tags: init and play both a plain rts.
Bytes Sndh(const std::string& tags, bool branches = true) {
  std::string text = std::string(12, '\0') + "SNDH" + tags;
  if (text.size() & 1) text.push_back('\0');
  Bytes file(text.begin(), text.end());
  file[0] = file[4] = file[8] = 0x60;
  const size_t code = file.size();
  for (size_t entry = 0; entry < 12; entry += 4) {
    if (!branches) {
      file[entry] = 0x4E, file[entry + 1] = 0x75;  // rts: no branch says where the code is
      continue;
    }
    const size_t displacement = code - (entry + 2);
    file[entry + 2] = static_cast<uint8_t>(displacement >> 8);
    file[entry + 3] = static_cast<uint8_t>(displacement);
  }
  file.insert(file.end(), {0x4E, 0x75, 0x4E, 0x75});
  return file;
}

bool Parse(const Bytes& bytes, kit::Sc68File& file, kit::SndhInfo& info, std::string& error) {
  error.clear();
  return kit::ParseSndh(bytes.data(), bytes.size(), file, info, error);
}

const std::string kTags = "TITLForms\0COMMKit Tests\0##03\0TC16\0FLAG~aey\0FRMS"s  + Long(160) + Long(0) + Long(48) + "TIME" + Word(12) + Word(7) + Word(0);

TEST(SndhFile, HeaderFormsAreReadAsPlayersReadThem) {
  struct Case {
    const char* name;
    Bytes bytes;
    int tunes, defaultTune;
    bool endsWithHdns;
    const char* title;
  } cases[] = {
      {"tags to HDNS", Sndh(kTags + "HDNS"), 3, 1, true, "Forms"},
      {"no HDNS: the header ends at the code", Sndh(kTags), 3, 1, false, "Forms"},
      {"no HDNS, padding to the code", Sndh(kTags + std::string(6, '\0')), 3, 1, false, "Forms"},
      {"##02 then HDNS", Sndh("TITLTwo\0##02HDNS"s), 2, 1, true, "Two"},
      {"!#02 straight before HDNS", Sndh("TITLThree\0##03!#02HDNS"s), 3, 2, true, "Three"},
      {"#!03 with a NUL", Sndh("##03#!03\0\0HDNS"s), 3, 3, true, ""},
      {"a default past the count", Sndh("##02!#05HDNS"), 2, 1, true, ""},
      {"the count after the default", Sndh("!#02##03HDNS"), 3, 2, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Sc68File file;
    kit::SndhInfo info;
    std::string error;
    ASSERT_TRUE(Parse(c.bytes, file, info, error)) << error;
    EXPECT_EQ(info.tunes, c.tunes);
    EXPECT_EQ(info.defaultTune, c.defaultTune);
    EXPECT_EQ(file.defaultTrack, c.defaultTune - 1);
    EXPECT_EQ(info.endsWithHdns, c.endsWithHdns);
    EXPECT_EQ(info.title, c.title);
    ASSERT_EQ(file.tracks.size(), static_cast<size_t>(c.tunes));
    EXPECT_EQ(file.tracks.back().d0, static_cast<uint32_t>(c.tunes));
  }
}

// FRMS gives each sub-tune's length in play calls, TIME in seconds (FRMS
// wins where both are given; 0 is "not known"); the timer tag keeps its
// rate as written; FLAG's letters say which sub-tunes use DMA sound, for
// every sub-tune or one by one.
TEST(SndhFile, TimingAndHardwareComeFromTheTags) {
  kit::Sc68File file;
  kit::SndhInfo info;
  std::string error;
  ASSERT_TRUE(Parse(Sndh(kTags + "HDNS"), file, info, error)) << error;
  EXPECT_EQ(info.timer, 'C');
  EXPECT_EQ(info.rate, 16u);
  EXPECT_EQ(info.frames, (std::vector<uint32_t>{160, 0, 48}));
  EXPECT_EQ(info.seconds, (std::vector<uint16_t>{12, 7, 0}));
  ASSERT_EQ(file.tracks.size(), 3u);
  EXPECT_EQ(file.tracks[0].passes, 160u);
  EXPECT_EQ(file.tracks[1].passes, 0u);
  EXPECT_EQ(file.tracks[1].seconds, 7u);
  EXPECT_EQ(file.tracks[2].passes, 48u);
  for (const kit::Sc68Track& t : file.tracks) {
    EXPECT_EQ(t.rate, 16u);
    EXPECT_EQ(t.hardware, kit::kHardwareYm | kit::kHardwareSte) << "FLAG~aey: the YM and DMA sound";
  }

  // One set of letters per sub-tune, as offsets from the tag; the count
  // given after the tables.
  const std::string perTune = "FLAG" + Word(10) + Word(13) + Word(10) + "ay\0ey\0FRMS"s + Long(50) + Long(100) + Long(150) + "##03HDNS";
  ASSERT_TRUE(Parse(Sndh(perTune), file, info, error)) << error;
  EXPECT_EQ(info.flags, (std::vector<std::string>{"ay", "ey", "ay"}));
  EXPECT_EQ(info.frames, (std::vector<uint32_t>{50, 100, 150}));
  EXPECT_FALSE(info.usesDma(1));
  EXPECT_TRUE(info.usesDma(2));
  // Both play on an STE (a replay may look for its DMA sound whatever its
  // tags say); the FLAG letters say which sound they use.
  EXPECT_EQ(file.tracks[0].hardware, kit::kHardwareYm | kit::kHardwareSte);
  EXPECT_EQ(file.tracks[1].hardware, kit::kHardwareYm | kit::kHardwareSte);
  EXPECT_EQ(info.timer, 'V');
  EXPECT_EQ(info.rate, 50u);

  // Sub-tune names, one offset each from the tag.
  const std::string names = "##02!#SN" + Word(8) + Word(12) + "One\0Two\0TA200\0HDNS"s;
  ASSERT_TRUE(Parse(Sndh(names), file, info, error)) << error;
  EXPECT_EQ(info.names, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(file.tracks[1].title, "Two");
  EXPECT_EQ(info.timer, 'A');
  EXPECT_EQ(info.rate, 200u);
}

TEST(SndhFile, DamagedHeadersAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"no HDNS and no branch to the code", Sndh(kTags, false), "HDNS"},
      {"a rate of 0", Sndh("TC0\0HDNS"s), "rate"},
      {"a rate past 1000 Hz", Sndh("TD1001\0HDNS"s), "rate"},
      {"a count that is no number", Sndh("##x2HDNS"), "sub-tune count"},
      {"a count of 0", Sndh("##00HDNS"), "sub-tune count"},
      {"no SNDH at 12", Bytes{0x60, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 'S', 'N', 'D'}, "no SNDH header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Sc68File file;
    kit::SndhInfo info;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, file, info, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Every cut of a header, and tables whose offsets point anywhere, are read
// inside the bytes given (the sanitized build checks each read).
TEST(SndhFile, TruncationsAndWildOffsetsStayInsideTheFile) {
  const Bytes whole[] = {
      Sndh(kTags + "HDNS"),
      Sndh(kTags),
      Sndh("##04FLAG" + Word(0xFFFF) + Word(3) + Word(0) + Word(0x7FFF) + "#!SN" + Word(0xFFF0) + Word(2) + "HDNS"),
      kit_test::TestReplay("st_timer"),
  };
  for (const Bytes& bytes : whole) {
    ASSERT_FALSE(bytes.empty()) << "the test replay st_timer.bin was not assembled";
    for (size_t size = 0; size <= bytes.size(); ++size) {
      Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
      cut.shrink_to_fit();
      kit::Sc68File file;
      kit::SndhInfo info;
      std::string error;
      if (!kit::ParseSndh(cut.data(), cut.size(), file, info, error)) {
        EXPECT_FALSE(error.empty()) << "refused without a reason at " << size << " bytes";
      } else {
        EXPECT_EQ(file.tracks.size(), static_cast<size_t>(info.tunes));
        EXPECT_LE(info.frames.size(), static_cast<size_t>(info.tunes));
      }
    }
  }
}

// The kit plays a tune that asks for DMA sound on an STE, reports its timer,
// and takes each sub-tune's length from FRMS (at the tag's rate) or TIME.
TEST(SndhFile, KitReportsMachineTimerAndLengths) {
  kit_test::ScratchDir home;
  api68_t* api = kit_test::OpenKit(home, 44100);
  ASSERT_NE(api, nullptr);
  Bytes tune = Sndh(kTags + "HDNS");
  ASSERT_EQ(api68_load_mem(api, tune.data(), static_cast<int>(tune.size())), 0) << api68_error(api);
  struct Expected {
    unsigned passes, ms;
  } expected[] = {{160, 10000}, {7 * 16, 7000}, {48, 3000}};
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE("sub-tune " + std::to_string(t));
    api68_music_info_t info{};
    ASSERT_EQ(api68_music_info(api, &info, t), 0);
    EXPECT_STREQ(info.machine, "Atari STE");
    EXPECT_STREQ(info.hardware, "YM-2149+STE");
    EXPECT_STREQ(info.sound, "YM-2149, DMA");
    EXPECT_STREQ(info.timer, "timer C at 16 Hz");
    EXPECT_EQ(info.rate, 16u);
    EXPECT_EQ(info.passes, expected[t - 1].passes);
    EXPECT_EQ(info.time_ms, expected[t - 1].ms);
  }
  api68_shutdown(api);
}

// Real tunes from the archive (with VELDRUNE_TESTDATA): old ICE-packed
// editions whose header ends without HDNS load with their tags, and each
// sub-tune's length is the one the reference player reports from FRMS.
TEST(SndhFile, RealTunesLoadWithTheReferenceLengths) {
  const std::string dir = std::string(KIT_TESTDATA_DIR) + "/sndh";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no test data in " << dir;
  struct Case {
    const char* file;
    int tunes;
    const char* title;
    bool endsWithHdns;
    int track;  // whose length is checked against the reference; 0: the file gives none
  } cases[] = {
      {"examples__sndh__Mad_Max__Demos__LM.sndh", 2, "LM", false, 0},
      {"examples__sndh__Mad_Max__Games__Stormlord.sndh", 4, "Stormlord", false, 0},
      {"examples__sndh__Mad_Max__Demos__C64-Conversions__Noisy_Pillars.sndh", 1, "Noisy Pillars", false, 0},
      {"Mad_Max__Games__SID__Great_Giana_Sisters.sndh", 7, "Great Giana Sisters - Sid", true, 2},
      {"MSG__Chu_Chu_Rocket-Results.sndh", 1, nullptr, true, 1},
      {"Barrett_Steve__Violator.sndh", 3, nullptr, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = kit_test::ReadBytes(dir + "/" + c.file);
    ASSERT_FALSE(bytes.empty());
    kit::Sc68File file;
    kit::SndhInfo info;
    std::string error;
    ASSERT_TRUE(Parse(bytes, file, info, error)) << error;
    EXPECT_EQ(info.tunes, c.tunes);
    if (c.title) {
      EXPECT_EQ(info.title, c.title);
    }
    EXPECT_EQ(info.endsWithHdns, c.endsWithHdns);
    EXPECT_EQ(info.packed, std::string(c.file).rfind("examples__", 0) == 0) << "the old editions are ICE-packed";
    if (!c.track) continue;

    std::string name = c.file;
    name.resize(name.size() - 5);
    std::ifstream in(dir + "/reference/" + name + "_t" + std::to_string(c.track) + ".json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = json.find("\"length_s\":");
    ASSERT_NE(at, std::string::npos) << "no reference length";
    const double reference = std::atof(json.c_str() + at + 11);
    kit_test::ScratchDir home;
    api68_t* api = kit_test::OpenKit(home, 44100);
    ASSERT_NE(api, nullptr);
    ASSERT_EQ(api68_load_mem(api, bytes.data(), static_cast<int>(bytes.size())), 0) << api68_error(api);
    api68_music_info_t music{};
    ASSERT_EQ(api68_music_info(api, &music, c.track), 0);
    EXPECT_NEAR(music.time_ms / 1000.0, reference, 0.02);
    api68_shutdown(api);
  }
}

}  // namespace
