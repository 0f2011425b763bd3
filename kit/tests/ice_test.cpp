// ICE unpacking: two small packed files whose text is known, round trips
// through our packer, each code's boundaries, and damaged files of every kind
// refused without a read or write outside the buffers (the ASan build runs
// these too). Last, api68 plays the packed SNDH test tune like the plain one.
#include "kit/formats/ice_depack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/api68/api68.h"
#include "kit/formats/sndh_file.h"
#include "kit/tools/ice_pack.h"
#include "kit_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kCap = 1 << 20;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Unpack(const Bytes& packed, std::string& error) {
  Bytes out;
  if (!kit::IceDepack(packed.data(), packed.size(), kCap, out, error)) return {};
  return out;
}

void PutLong(Bytes& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// "Hello, hello, hello!" read backwards: the last byte $FD is the first bit
// buffer (1111110, then its end mark): a literal run, length 1 + 11 + 11 + 000
// (with two bits of $39) = 8, the bytes ", hello!"; then 1110 01 = a string
// of 7, and (in $82) 10 00001 = 1 + 7 back; 0 = no literals; 110 0 = a string
// of 4, 10 00100 = 3 + 4 back; 1 0 = one literal, 'H'; 0 = no picture.
const Bytes kHello = {0x49, 0x43, 0x45, 0x21, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x14, 0x48,
                      0x90, 0xC8, 0x82, 0x2C, 0x20, 0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x21, 0x39, 0xFD};

// 525 bytes: two bytes copied from 102 back (a 9-bit distance), a run of 99
// copies of the byte above, and ten bytes copied from 410 back (12 bits).
const Bytes kFar = {0x49, 0x43, 0x45, 0x21, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x02, 0x0D, 0x80, 0x12,
                    0x01, 0x66, 0xF1, 0x2E, 0x53, 0x54, 0x7C, 0x1E, 0x07, 0x03, 0xF0, 0x80, 0x85, 0x3D,
                    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFD, 0xFD};
std::string FarText() {
  return "ST" + std::string(100, '.') + "ST|0123456789" + std::string(400, '=') + "0123456789";
}

TEST(Ice, KnownFilesUnpack) {
  std::string error;
  EXPECT_EQ(Unpack(kHello, error), Text("Hello, hello, hello!")) << error;
  EXPECT_EQ(Unpack(kFar, error), Text(FarText())) << error;
  // The older mark's streams read the same.
  Bytes older = kFar;
  std::memcpy(older.data(), "Ice!", 4);
  EXPECT_EQ(Unpack(older, error), Text(FarText())) << error;
  // Bytes after the packed length (a file padded on its way) are not the stream's.
  Bytes padded = kHello;
  padded.insert(padded.end(), {0, 0, 0xFF});
  EXPECT_EQ(Unpack(padded, error), Text("Hello, hello, hello!")) << error;
}

// Pack, unpack, compare; and our packer's output for the known texts is the
// committed bytes, so the two sides cannot drift apart together.
TEST(Ice, RoundTrips) {
  Bytes tune = kit_test::TestReplay("st_timer");
  if (tune.empty()) ADD_FAILURE() << "the test replay st_timer.bin was not assembled";
  Bytes block = Random(1500, 7);
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"one byte", {0x42}},
      {"two bytes", {0x00, 0x00}},
      {"all literal", Random(3000, 1)},
      {"a long run", Bytes(5000, 'A')},
      {"an alternating run", Cat({Text("ab"), Text(std::string(3000, 'x')), Text("abababababababab")})},
      {"long back-references", Cat({block, Random(3000, 2), block, Random(2000, 3), block})},
      {"repeats far and near", Text(FarText())},
      {"the SNDH test tune", tune},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    std::string error;
    ASSERT_TRUE(kit::IcePack(c.data, false, packed, error)) << error;
    EXPECT_EQ(Unpack(packed, error), c.data) << error;
  }
  Bytes packed;
  std::string error;
  ASSERT_TRUE(kit::IcePack(Text("Hello, hello, hello!"), false, packed, error));
  EXPECT_EQ(packed, kHello);
  ASSERT_TRUE(kit::IcePack(Text(FarText()), false, packed, error));
  EXPECT_EQ(packed, kFar);
}

// Every length code and distance code at and across its edges, written token
// by token and checked against the bytes the tokens mean.
TEST(Ice, EveryCodeAtItsEdges) {
  std::vector<uint32_t> runs = {1, 2, 4, 5, 7, 8, 14, 15, 269, 270, 271, kit::kIceMaxLiteralRun};
  struct String {
    uint32_t length, distance;
  };
  std::vector<String> strings = {{2, 1}, {2, 2}, {2, 64}, {2, 65}, {2, 576}, {3, 1}, {3, 3}, {3, 33},
                                 {3, 34}, {3, 289}, {3, 290}, {3, 4385}, {4, 4}, {5, 1}, {6, 6}, {9, 40},
                                 {10, 10}, {1033, 1}, {1033, 1033}, {1033, 5415}};
  Bytes source = Random(40000, 5);
  for (uint32_t run : runs) {
    for (const String& s : strings) {
      ASSERT_TRUE(kit::IceStringFits(s.length, s.distance));
      SCOPED_TRACE(std::to_string(run) + " literals, a string of " + std::to_string(s.length) + " from " +
                   std::to_string(s.distance) + " back");
      // The output's end: enough literals to copy from, a string between
      // them and the run, the run, then the string under test.
      kit::IceWriter writer;
      Bytes reversed(source.begin(), source.begin() + s.distance);
      writer.literals(reversed.data(), s.distance);
      writer.string(2, 1);
      reversed.insert(reversed.end(), 2, reversed.back());
      const uint8_t* more = source.data() + s.distance;
      writer.literals(more, run);
      reversed.insert(reversed.end(), more, more + run);
      writer.string(s.length, s.distance);
      size_t from = reversed.size() - s.distance;
      for (uint32_t i = 0; i < s.length; ++i) reversed.push_back(reversed[from + i]);
      writer.noLiterals();
      writer.bit(0);
      Bytes expected(reversed.rbegin(), reversed.rend());
      std::string error;
      EXPECT_EQ(Unpack(writer.file(static_cast<uint32_t>(expected.size())), error), expected) << error;
    }
  }
}

TEST(Ice, PicturePassRestoresInterleavedWords) {
  // The 64 bits go to the four words in turn, from the last word's top bit.
  uint16_t group[4] = {0xFFFF, 0, 0, 0};
  kit::IcePictureGroup(group);
  EXPECT_EQ(group[0], 0x000F);
  EXPECT_EQ(group[3], 0x000F);
  uint16_t last[4] = {0, 0, 0, 0x8000};
  kit::IcePictureGroup(last);
  EXPECT_EQ(last[0], 0x8000);
  EXPECT_EQ(last[1], 0);

  Bytes picture = Cat({Text("a header before the picture"), Random(32000, 9)});
  Bytes packed, plain;
  std::string error;
  ASSERT_TRUE(kit::IcePack(picture, true, packed, error)) << error;
  ASSERT_TRUE(kit::IcePack(picture, false, plain, error)) << error;
  EXPECT_NE(packed, plain);
  EXPECT_EQ(Unpack(packed, error), picture) << error;
}

// A packed file cut anywhere, each byte of its header changed, lengths out of
// range, streams whose tokens reach outside the output: all refused.
TEST(Ice, DamagedFilesAreRefused) {
  const Bytes good = kFar;
  std::string error;
  Bytes out;
  for (size_t size = 0; size < good.size(); ++size) {
    SCOPED_TRACE("cut to " + std::to_string(size));
    EXPECT_FALSE(kit::IceDepack(good.data(), size, kCap, out, error));
    EXPECT_TRUE(out.empty());
    // The same cut with the packed length told: the stream runs out or is left over.
    if (size > kit::kIceHeaderSize) {
      Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
      PutLong(cut, 4, static_cast<uint32_t>(size));
      EXPECT_FALSE(kit::IceDepack(cut.data(), cut.size(), kCap, out, error));
    }
  }
  for (size_t at = 0; at < kit::kIceHeaderSize; ++at) {
    for (int flip : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
      SCOPED_TRACE("header byte " + std::to_string(at) + " ^ " + std::to_string(flip));
      Bytes bad = good;
      bad[at] = static_cast<uint8_t>(bad[at] ^ flip);
      EXPECT_FALSE(kit::IceDepack(bad.data(), bad.size(), kCap, out, error));
      EXPECT_NE(error.find("ICE"), std::string::npos);
    }
  }

  auto file = [](kit::IceWriter& w, uint32_t unpacked) { return w.file(unpacked); };
  const uint8_t abc[] = {'c', 'b', 'a'};
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"an unpacked length of 0", [&] { Bytes b = good; PutLong(b, 8, 0); return b; }(), "unpacked length is 0"},
      {"an unpacked length over the cap", [&] { Bytes b = good; PutLong(b, 8, kCap + 1); return b; }(), "more than"},
      {"a packed length of the header alone", [&] { Bytes b = good; PutLong(b, 4, 12); return b; }(), "no data"},
      {"a packed length past the file", [&] { Bytes b = good; PutLong(b, 4, 41); return b; }(), "more than the file"},
      {"a stream with no end mark", [&] { Bytes b = good; b.back() = 0; return b; }(), "end mark"},
      {"a string from beyond the output", [&] { kit::IceWriter w; w.literals(abc, 3); w.string(2, 4); w.bit(0); return file(w, 5); }(), "beyond the end"},
      {"a string as the first token", [&] { kit::IceWriter w; w.noLiterals(); w.string(2, 1); w.bit(0); return file(w, 2); }(), "beyond the end"},
      {"a string past the output's start", [&] { kit::IceWriter w; w.literals(abc, 3); w.string(3, 3); w.bit(0); return file(w, 5); }(), "past the start of the output"},
      {"a literal run past the output's start", [&] { kit::IceWriter w; w.literals(abc, 3); w.bit(0); return file(w, 2); }(), "past the start of the output"},
      {"a literal run past the stream's start", [&] { kit::IceWriter w; w.bits(0b11, 2); w.bits(0b00, 2); w.bit(0); return file(w, 9); }(), "stream"},
      {"a stream that ends early", [&] { kit::IceWriter w; w.literals(abc, 3); w.noLiterals(); return file(w, 50); }(), "ends before"},
      {"bytes left over", [&] { kit::IceWriter w; w.byte(0x55); w.literals(abc, 3); w.bit(0); return file(w, 3); }(), "left over"},
      {"a picture in a small output", [&] { kit::IceWriter w; w.literals(abc, 3); w.bit(1); return file(w, 3); }(), "picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(kit::IceDepack(c.file.data(), c.file.size(), kCap, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
  }
}

// A change anywhere in the stream is refused or unpacks to exactly the told
// length; under ASan this also shows that nothing reads or writes outside.
TEST(Ice, CorruptStreamsStayInsideTheirBuffers) {
  Bytes tune = kit_test::TestReplay("st_timer");
  Bytes data = tune.empty() ? Text(FarText()) : tune;
  Bytes packed;
  std::string error;
  ASSERT_TRUE(kit::IcePack(data, false, packed, error)) << error;
  int refused = 0, total = 0;
  for (size_t at = kit::kIceHeaderSize; at < packed.size(); ++at) {
    for (int flip : {0x01, 0x08, 0x40, 0xFF}) {
      Bytes bad = packed;
      bad[at] = static_cast<uint8_t>(bad[at] ^ flip);
      Bytes out;
      ++total;
      if (!kit::IceDepack(bad.data(), bad.size(), kCap, out, error)) {
        ++refused;
        EXPECT_TRUE(out.empty());
      } else {
        EXPECT_EQ(out.size(), data.size());
      }
    }
  }
  // Both happen: a changed bit buffer breaks the stream, a changed literal byte cannot.
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, total);
}

// The packed SNDH test tune (in the fuzz corpus, kept up to date with our
// packer) plays like the plain one, sample for sample.
TEST(Ice, PackedSndhPlaysLikeThePlainOne) {
  Bytes tune = kit_test::TestReplay("st_timer");
  ASSERT_FALSE(tune.empty()) << "the test replay st_timer.bin was not assembled";
  Bytes packed;
  std::string error;
  ASSERT_TRUE(kit::IcePack(tune, false, packed, error)) << error;
  EXPECT_EQ(packed, kit_test::ReadBytes(std::string(KIT_FUZZ_CORPUS) + "/st_timer_ice.sndh"))
      << "kit/fuzz/corpus/st_timer_ice.sndh is not `icepack st_timer.bin` (rebuild it with icepack)";

  kit_test::ScratchDir home;
  auto render = [&](const Bytes& file, int track) {
    api68_init_t init{};
    init.sampling_rate = 44100;
    init.alloc = [](unsigned int bytes) { return std::malloc(bytes); };
    init.free = std::free;
    init.user_path = home.path().c_str();
    init.shared_path = "";
    api68_t* api = api68_init(&init);
    std::vector<int16_t> frames(2 * 44100);
    EXPECT_EQ(api68_load_mem(api, file.data(), static_cast<int>(file.size())), 0) << api68_error(api);
    EXPECT_EQ(api68_play(api, track), 0);
    EXPECT_NE(api68_process(api, frames.data(), 44100), API68_ERROR) << api68_error(api);
    api68_music_info_t info{};
    EXPECT_EQ(api68_music_info(api, &info, 1), 0);
    EXPECT_STREQ(info.title, "Timer probe");
    api68_shutdown(api);
    return frames;
  };
  for (int track : {1, 2}) {
    SCOPED_TRACE("track " + std::to_string(track));
    std::vector<int16_t> plain = render(tune, track);
    EXPECT_EQ(render(packed, track), plain);
    EXPECT_GT(*std::max_element(plain.begin(), plain.end()), 1000);
  }

  // Damage inside is refused at load with the unpacker's reason.
  Bytes bad = packed;
  PutLong(bad, 8, static_cast<uint32_t>(tune.size() + 1));
  kit::Sc68File file;
  kit::SndhInfo info;
  EXPECT_FALSE(kit::ParseSndh(bad.data(), bad.size(), file, info, error));
  EXPECT_NE(error.find("ICE-packed data is damaged"), std::string::npos) << error;
}

}  // namespace
