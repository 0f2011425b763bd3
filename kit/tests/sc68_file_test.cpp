#include "kit/formats/sc68_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a file chunk by chunk; the wrapping SC68 chunk's size is filled in by bytes().
struct FileBuilder {
  Bytes out = Bytes(kit::kSc68Banner, kit::kSc68Banner + kit::kSc68BannerSize);
  FileBuilder() { chunk("SC68", ""); }
  FileBuilder& chunk(const char* id, const std::string& payload) {
    out.insert(out.end(), id, id + 4);
    uint32_t size = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return *this;
  }
  FileBuilder& text(const char* id, const std::string& s) { return chunk(id, s + std::string(1, '\0')); }
  FileBuilder& number(const char* id, uint32_t v) {
    return chunk(id, std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)});
  }
  Bytes bytes() const {
    Bytes file = out;
    uint32_t wrapped = static_cast<uint32_t>(file.size() - kit::kSc68BannerSize);
    std::memcpy(file.data() + kit::kSc68BannerSize + 4, &wrapped, 4);  // little-endian host
    return file;
  }
};

// Two tracks: the second brings no data, title or author of its own.
FileBuilder TwoTracks() {
  FileBuilder b;
  b.text("SCFN", "Glass Harbour").number("SCDF", 1);
  b.chunk("SCMU", "").text("SCMN", "Tide").text("SCAN", "Orla Venn").text("SCCN", "Orla Venn");
  b.number("SCFR", 2600).number("SCTY", 4).number("SCAT", 0x10000).chunk("SCDA", std::string(51, 'x'));  // odd size
  b.chunk("SCMU", "").number("SCD0", 7).number("SCTI", 30).number("SCFQ", 0).number("SCTY", 4).number("SCAT", 0);
  b.chunk("SCEF", "");
  return b;
}

bool Parse(const Bytes& bytes, kit::Sc68File& file, std::string& error) {
  return kit::ParseSc68(bytes.data(), bytes.size(), file, error);
}

Bytes Gzip(const Bytes& plain) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, plain.size()) + 64);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void ExpectTwoTracks(const kit::Sc68File& file) {
  EXPECT_EQ(file.name, "Glass Harbour");
  EXPECT_EQ(file.defaultTrack, 1);
  ASSERT_EQ(file.tracks.size(), 2u);
  const kit::Sc68Track& first = file.tracks[0];
  const kit::Sc68Track& second = file.tracks[1];
  EXPECT_EQ(first.title, "Tide");
  EXPECT_EQ(first.composer, "Orla Venn");
  EXPECT_EQ(first.passes, 2600u);
  EXPECT_EQ(first.loadAddress, 0x10000u);
  EXPECT_EQ(first.rate, 50u);
  EXPECT_FALSE(first.hasD0);
  EXPECT_EQ(second.title, "Tide") << "inherited";
  EXPECT_EQ(second.author, "Orla Venn") << "inherited";
  EXPECT_EQ(second.data, first.data) << "reuses the data";
  EXPECT_EQ(file.data[second.data].size(), 51u);
  EXPECT_TRUE(second.hasD0);
  EXPECT_EQ(second.d0, 7u);
  EXPECT_EQ(second.seconds, 30u);
  EXPECT_EQ(second.rate, 50u) << "0 means the default rate";
  EXPECT_EQ(second.loadAddress, kit::kDefaultLoadAddress) << "0 means the default address";
  EXPECT_EQ(second.hardwareNeeded(), kit::kHardwareAmiga);
}

TEST(Sc68File, ReadsChunksAndInheritance) {
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(TwoTracks().bytes(), file, error)) << error;
  ExpectTwoTracks(file);
}

TEST(Sc68File, GzipPackedFileIsUnpacked) {
  kit::Sc68File file;
  std::string error;
  Bytes packed = Gzip(TwoTracks().bytes());
  ASSERT_TRUE(Parse(packed, file, error)) << error;
  ExpectTwoTracks(file);

  Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
  EXPECT_FALSE(Parse(cut, file, error));
  // Far more than any file: refused before it is all unpacked.
  Bytes bomb = Gzip(Bytes(kit::kMaxUnpackedSize + 1, 0));
  EXPECT_FALSE(Parse(bomb, file, error));
  EXPECT_NE(error.find("more than"), std::string::npos) << error;
  EXPECT_FALSE(Parse(Gzip(packed), file, error)) << "packed twice";
}

// A gzip file may be several members in a row (as `cat a.gz b.gz` makes);
// bytes after the last member that are not a member are refused.
TEST(Sc68File, EveryGzipMemberIsReadAndTrailingBytesAreRefused) {
  const Bytes plain = TwoTracks().bytes();
  const size_t third = plain.size() / 3;
  const Bytes parts[] = {Bytes(plain.begin(), plain.begin() + third),
                         Bytes(plain.begin() + third, plain.begin() + 2 * third),
                         Bytes(plain.begin() + 2 * third, plain.end())};
  Bytes members;
  for (const Bytes& part : parts) {
    Bytes packed = Gzip(part);
    members.insert(members.end(), packed.begin(), packed.end());
    Bytes empty = Gzip({});
    members.insert(members.end(), empty.begin(), empty.end());
  }
  Bytes unpacked;
  std::string error;
  ASSERT_TRUE(kit::Gunzip(members.data(), members.size(), kit::kMaxUnpackedSize, unpacked, error)) << error;
  EXPECT_EQ(unpacked, plain);
  kit::Sc68File file;
  ASSERT_TRUE(Parse(members, file, error)) << error;
  ExpectTwoTracks(file);

  const Bytes whole = Gzip(plain);
  const Bytes nextMember = Gzip(parts[0]);
  Bytes damagedMember = nextMember;
  damagedMember[damagedMember.size() - 5] ^= 1;  // in the CRC
  struct Case {
    const char* name;
    Bytes trailing;
    const char* reason;
  } cases[] = {
      {"text", {'j', 'u', 'n', 'k'}, "after the packed data"},
      {"zero padding", Bytes(512, 0), "after the packed data"},
      {"one byte", {0x1F}, "after the packed data"},
      {"a member cut short", Bytes(nextMember.begin(), nextMember.end() - 6), "cut short"},
      {"a member with a damaged check", damagedMember, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed = whole;
    packed.insert(packed.end(), c.trailing.begin(), c.trailing.end());
    EXPECT_FALSE(Parse(packed, file, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(Sc68File, UnknownScChunksAreSkipped) {
  FileBuilder b;
  b.chunk("SCXY", "whatever").chunk("SCMU", "").chunk("SCQQ", std::string(3, '\0')).number("SCTY", 4);
  b.chunk("SCDA", "0123456789").chunk("SCEF", "");
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(b.bytes(), file, error)) << error;
  EXPECT_EQ(file.tracks.size(), 1u);
}

TEST(Sc68File, BrokenFilesAreRefused) {
  Bytes good = TwoTracks().bytes();
  size_t firstChunk = kit::kSc68BannerSize + 8;
  auto withBytes = [&](size_t at, const char* patch, size_t length = 4) {
    Bytes b = good;
    std::copy(patch, patch + length, b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  FileBuilder noEnd = TwoTracks();
  noEnd.out.resize(noEnd.out.size() - 8);
  FileBuilder noData;
  noData.chunk("SCMU", "").chunk("SCEF", "");
  FileBuilder noTrack;
  noTrack.text("SCFN", "empty").chunk("SCEF", "");
  FileBuilder shortNumber;
  shortNumber.chunk("SCMU", "").chunk("SCFR", "ab").chunk("SCDA", "0123456789").chunk("SCEF", "");
  FileBuilder tooMany;
  tooMany.chunk("SCMU", "").chunk("SCDA", "0123456789");
  for (int i = 1; i < 100; ++i) tooMany.chunk("SCMU", "");
  tooMany.chunk("SCEF", "");

  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "banner"},
      {"banner changed", withBytes(3, "9", 1), "banner"},
      {"outer size past the end", withBytes(kit::kSc68BannerSize + 4, "\xff\xff\x00\x00"), "past the end"},
      {"chunk size past the end", withBytes(firstChunk + 4, "\x00\x00\x01\x00"), "past the end"},
      {"id not SC", withBytes(firstChunk, "XCFN"), "bad chunk id"},
      {"no SCEF", noEnd.bytes(), "SCEF"},
      {"track without data", noData.bytes(), "no data"},
      {"no track", noTrack.bytes(), "no track"},
      {"number chunk too short", shortNumber.bytes(), "too short"},
      {"100 tracks", tooMany.bytes(), "99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Sc68File file;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, file, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Every cut of a good file is refused, and no cut reads past what it was given.
TEST(Sc68File, EveryTruncationIsRefused) {
  Bytes good = TwoTracks().bytes();
  for (size_t length = 0; length < good.size(); ++length) {
    Bytes cut(good.begin(), good.begin() + length);  // exact size, so a sanitizer sees overreads
    kit::Sc68File file;
    std::string error;
    EXPECT_FALSE(Parse(cut, file, error)) << "cut at " << length;
  }
}

TEST(Sc68File, WriteThenReadGivesTheSameTracks) {
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(TwoTracks().bytes(), file, error));
  kit::Sc68File again;
  ASSERT_TRUE(Parse(kit::WriteSc68(file), again, error)) << error;
  ExpectTwoTracks(again);
}

// The intro tune is made by this writer: read and written again, it comes back
// byte for byte.
TEST(Sc68File, TheIntroTuneIsWrittenBackByteForByte) {
  const Bytes tune = kit_test::ReadBytes(KIT_INTRO_TUNE);
  ASSERT_FALSE(tune.empty()) << "cannot read " << KIT_INTRO_TUNE;
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(tune, file, error)) << error;
  EXPECT_EQ(kit::WriteSc68(file), tune);
}

// The staged real files: old-style, odd chunk sizes, inherited data.
class RealFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(KIT_TESTDATA_DIR) + "/sc68";
    if (!std::filesystem::is_directory(dir_)) GTEST_SKIP() << "no test data in " << dir_;
  }
  Bytes read(const char* name) { return kit_test::ReadBytes(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(RealFiles, ManyTracksShareTheFirstTracksData) {
  Bytes bytes = read("sasq64-musicplayer__Offroad_racing.sc68");
  ASSERT_EQ(bytes.size(), 9993u);
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(bytes, file, error)) << error;
  EXPECT_EQ(file.name, "Off RoadRacing");
  ASSERT_EQ(file.tracks.size(), 19u);
  EXPECT_EQ(file.data.size(), 1u);
  for (size_t i = 0; i < file.tracks.size(); ++i) {
    const kit::Sc68Track& t = file.tracks[i];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(t.data, 0);
    EXPECT_EQ(t.d0, i + 1);
    EXPECT_EQ(t.replay, "page");
    EXPECT_EQ(t.author, "Jason Page");
    EXPECT_EQ(t.title, "Off RoadRacing");
    EXPECT_EQ(t.rate, 50u);
    EXPECT_EQ(t.hardwareNeeded(), kit::kHardwareYm);
  }
  EXPECT_EQ(file.tracks[0].seconds, 48u);
  EXPECT_EQ(file.tracks[1].seconds, 6u);
  EXPECT_EQ(file.data[0].size(), 8788u);
}

TEST_F(RealFiles, OneTrackAt200Hz) {
  kit::Sc68File file;
  std::string error;
  ASSERT_TRUE(Parse(read("Zeinok-sc68__About-Intro.sc68"), file, error)) << error;
  ASSERT_EQ(file.tracks.size(), 1u);
  EXPECT_EQ(file.tracks[0].rate, 200u);
  EXPECT_EQ(file.tracks[0].seconds, 1238u);
  EXPECT_EQ(file.tracks[0].replay, "sndh_ice");
  EXPECT_EQ(file.data[0].size(), 17910u);
  EXPECT_EQ(std::memcmp(file.data[0].data(), "ICE!", 4), 0);
}

TEST_F(RealFiles, KitRefusesThemForTheirExternalReplay) {
  for (const char* name : {"sasq64-musicplayer__Offroad_racing.sc68", "Zeinok-sc68__About-Intro.sc68"}) {
    SCOPED_TRACE(name);
    kit_test::ScratchDir home;
    api68_init_t init{};
    init.alloc = [](unsigned int size) { return std::malloc(size); };
    init.free = std::free;
    init.user_path = home.path().c_str();
    init.shared_path = home.path().c_str();
    api68_t* api = api68_init(&init);
    ASSERT_NE(api, nullptr);
    EXPECT_NE(api68_load_file(api, (dir_ + "/" + name).c_str()), 0);
    EXPECT_NE(std::string(api68_error(api)).find("external replay"), std::string::npos) << api68_error(api);
    api68_shutdown(api);
  }
}

}  // namespace
