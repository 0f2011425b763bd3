// m68k-conformance FILE...: runs every single-instruction test vector of the
// given gzip JSON files through the kit's 68000 and reports, per file and in
// total, the cases whose final registers and memory match and those whose
// cycle count matches too. Exits 0 only when every case matched registers
// and memory and at least 99% matched their cycle counts.
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/chips/m68k/m68k.h"
#include "kit/chips/m68k/tools/conformance/json.h"

namespace {

int failuresShownPerFile = 3;  // --failures=N changes it
constexpr double kCycleGoal = 0.99;

// 16 MiB of RAM that remembers which bytes it wrote.
struct TestBus {
  std::vector<uint8_t> ram = std::vector<uint8_t>(1 << 24, 0);
  std::vector<uint32_t> written;

  uint8_t read8(uint32_t address) { return ram[address]; }
  uint16_t read16(uint32_t address) { return uint16_t(ram[address] << 8 | ram[address + 1]); }
  void write8(uint32_t address, uint8_t value) {
    ram[address] = value;
    written.push_back(address);
  }
  void write16(uint32_t address, uint16_t value) {
    ram[address] = uint8_t(value >> 8);
    ram[address + 1] = uint8_t(value);
    written.push_back(address);
    written.push_back(address + 1);
  }
  void exceptionTaken(int) {}
};

bool ReadGzip(const char* path, std::string& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

const char* const kDataNames[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
const char* const kAddressNames[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

void LoadState(m68k::Cpu<TestBus>& cpu, TestBus& bus, const m68k::json::Value& state) {
  cpu.setSr(uint16_t(state["sr"].u32()));
  for (int i = 0; i < 8; ++i) cpu.setD(i, state[kDataNames[i]].u32());
  for (int i = 0; i < 7; ++i) cpu.setA(i, state[kAddressNames[i]].u32());
  cpu.setUsp(state["usp"].u32());
  cpu.setSsp(state["ssp"].u32());
  const auto& prefetch = state["prefetch"];
  cpu.setPrefetchState(state["pc"].u32(), uint16_t(prefetch[0].u32()), uint16_t(prefetch[1].u32()));
  for (const auto& pair : state["ram"].items) bus.ram[pair[0].u32() & 0xFFFFFF] = uint8_t(pair[1].u32());
}

// Compares the CPU and memory with the expected state; appends differences.
bool Compare(m68k::Cpu<TestBus>& cpu, TestBus& bus, const m68k::json::Value& state, std::string& diff) {
  bool same = true;
  auto check = [&](const char* name, uint32_t got, uint32_t want) {
    if (got != want) {
      same = false;
      char line[128];
      std::snprintf(line, sizeof line, "    %s: got %08x want %08x\n", name, got, want);
      diff += line;
    }
  };
  for (int i = 0; i < 8; ++i) check(kDataNames[i], cpu.d(i), state[kDataNames[i]].u32());
  for (int i = 0; i < 7; ++i) check(kAddressNames[i], cpu.a(i), state[kAddressNames[i]].u32());
  check("usp", cpu.usp(), state["usp"].u32());
  check("ssp", cpu.ssp(), state["ssp"].u32());
  check("sr", cpu.sr(), state["sr"].u32());
  check("pc", cpu.prefetchAddress(), state["pc"].u32());
  check("ird", cpu.ird(), state["prefetch"][0].u32());
  check("irc", cpu.irc(), state["prefetch"][1].u32());
  std::unordered_set<uint32_t> listed;
  for (const auto& pair : state["ram"].items) {
    uint32_t address = pair[0].u32() & 0xFFFFFF;
    listed.insert(address);
    char name[32];
    std::snprintf(name, sizeof name, "ram[%06x]", address);
    check(name, bus.ram[address], pair[1].u32());
  }
  for (uint32_t address : bus.written) {
    if (!listed.count(address)) {
      char name[40];
      std::snprintf(name, sizeof name, "stray write ram[%06x]", address);
      check(name, bus.ram[address], 0);
      listed.insert(address);
    }
  }
  return same;
}

struct Tally {
  long cases = 0, state = 0, cycles = 0;
};

Tally RunFile(const char* path) {
  Tally tally;
  std::string text;
  if (!ReadGzip(path, text)) {
    std::printf("%s: cannot read: %s\n", path, std::strerror(errno));
    tally.cases = 1;
    return tally;
  }
  auto bus = std::make_unique<TestBus>();
  m68k::json::Reader reader(text);
  reader.expect('[');
  int shown = 0;
  if (!reader.take(']')) {
    do {
      m68k::json::Value test = reader.parse();
      const auto& initial = test["initial"];
      const auto& final = test["final"];
      m68k::Cpu<TestBus> cpu(*bus);
      LoadState(cpu, *bus, initial);
      bus->written.clear();
      int cycles = cpu.stepInstruction();
      std::string diff;
      bool same = Compare(cpu, *bus, final, diff);
      int length = int(test["length"].u32());
      ++tally.cases;
      if (same) ++tally.state;
      if (same && cycles == length) ++tally.cycles;
      if ((!same || cycles != length) && shown < failuresShownPerFile) {
        ++shown;
        std::printf("  FAIL %s\n%s", test["name"].string.c_str(), diff.c_str());
        if (cycles != length) std::printf("    cycles: got %d want %d\n", cycles, length);
      }
      for (const auto& pair : initial["ram"].items) bus->ram[pair[0].u32() & 0xFFFFFF] = 0;
      for (const auto& pair : final["ram"].items) bus->ram[pair[0].u32() & 0xFFFFFF] = 0;
      for (uint32_t address : bus->written) bus->ram[address] = 0;
    } while (reader.take(','));
    reader.expect(']');
  }
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') name = p + 1;
  std::printf("%-22s %5ld cases  registers+memory %5ld  cycles %5ld\n", name, tally.cases, tally.state,
              tally.cycles);
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: m68k-conformance [--failures=N] FILE...\n");
    return 2;
  }
  Tally total;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--failures=", 11) == 0) {
      failuresShownPerFile = std::atoi(argv[i] + 11);
      continue;
    }
    try {
      Tally t = RunFile(argv[i]);
      total.cases += t.cases;
      total.state += t.state;
      total.cycles += t.cycles;
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", argv[i], e.what());
      total.cases += 1;
    }
  }
  double cycleShare = total.cases ? double(total.cycles) / double(total.cases) : 0;
  std::printf("TOTAL %ld cases  registers+memory %ld (%.2f%%)  cycles %ld (%.2f%%)\n", total.cases, total.state,
              total.cases ? 100.0 * double(total.state) / double(total.cases) : 0, total.cycles, 100.0 * cycleShare);
  bool pass = total.cases > 0 && total.state == total.cases && cycleShare >= kCycleGoal;
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
