#include <gtest/gtest.h>

#include <vector>

#include "platform/input_state.h"
#include "app/startup.h"
#include "tests/double/platform_double.h"

namespace {

TEST(KeyState, ReadsLikeTheAsynchronousKeyState) {
  struct Case {
    const char* what;
    void (*script)();
    uint16_t expected;
  };
  const Case cases[] = {
      {"untouched", [] {}, 0x0000},
      {"pressed since the last reading and still down", [] { NoteKey(kKeyEscape, true); }, 0x8001},
      {"held since before the last reading",
       [] {
         NoteKey(kKeyEscape, true);
         ReadKeyState(kKeyEscape);
       },
       0x8000},
      {"auto-repeat does not count as a new press",
       [] {
         NoteKey(kKeyEscape, true);
         ReadKeyState(kKeyEscape);
         NoteKey(kKeyEscape, true);
       },
       0x8000},
  };
  for (const Case& c : cases) {
    ResetInputState();
    c.script();
    EXPECT_EQ(ReadKeyState(kKeyEscape), c.expected) << c.what;
  }
}

TEST(KeyState, OnlyAFreshPressCountsAsEscape) {
  ResetInputState();
  BeginMessageBatch();
  NoteKey(kKeyEscape, true);
  EXPECT_TRUE(EscapePressed());
  BeginMessageBatch();
  EXPECT_FALSE(EscapePressed()) << "a key still held from the last poll is not a press";
  NoteKey(kKeyEscape, false);
  BeginMessageBatch();
  NoteKey(kKeyEscape, true);
  NoteKey(kKeyEscape, false);
  EXPECT_TRUE(EscapePressed()) << "a tap between two polls is a press";
  BeginMessageBatch();
  EXPECT_FALSE(EscapePressed());
}

// The adapter's batches of messages, one before each frame, and what each frame reads
// of one key and of the left button: 'd' a press message, 'u' a release.
struct BatchCase {
  const char* what;
  std::vector<const char*> batches;
  std::vector<uint16_t> keyReadings;  // one a frame
};

const BatchCase kBatchCases[] = {
    {"pressed and let go within one batch: held for one frame", {"du", "", ""}, {0x8001, 0x0000, 0x0000}},
    {"held over many frames", {"d", "", "", "", "u", ""}, {0x8001, 0x8000, 0x8000, 0x8000, 0x0000, 0x0000}},
    {"let go in the batch after the press", {"d", "u", ""}, {0x8001, 0x0000, 0x0000}},
    {"two presses within one batch count as one", {"dudu", "", ""}, {0x8001, 0x0000, 0x0000}},
    {"pressed twice, the second press held on", {"dud", "", "u", ""}, {0x8001, 0x8000, 0x0000, 0x0000}},
    {"quick presses in two batches count twice", {"du", "du", ""}, {0x8001, 0x8001, 0x0000}},
    {"a quick press after a held one", {"d", "udu", ""}, {0x8001, 0x8001, 0x0000}},
    {"let go and pressed again within one batch, held from before", {"d", "", "ud", ""}, {0x8001, 0x8000, 0x8001, 0x8000}},
};

template <typename Read>
std::vector<uint16_t> RunBatches(const BatchCase& c, void (*note)(bool), Read read) {
  ResetInputState();
  std::vector<uint16_t> readings;
  for (const char* batch : c.batches) {
    BeginMessageBatch();
    for (const char* m = batch; *m; ++m) note(*m == 'd');
    readings.push_back(read());
  }
  return readings;
}

TEST(MessageBatches, AKeyPressedWithinOneBatchIsReadOnceAndHeldForOneFrame) {
  for (const BatchCase& c : kBatchCases) {
    const auto readings = RunBatches(c, [](bool down) { NoteKey(kKeyEscape, down); },
                                     [] { return ReadKeyState(kKeyEscape); });
    EXPECT_EQ(readings, c.keyReadings) << c.what;
  }
}

TEST(MessageBatches, TheButtonReadsAsTheKeysDownBit) {
  for (const BatchCase& c : kBatchCases) {
    std::vector<uint16_t> down;
    for (uint16_t reading : c.keyReadings) down.push_back(reading & kKeyDownBit ? 1 : 0);
    const auto readings = RunBatches(c, NoteLeftButton, [] { return uint16_t(LeftButton()); });
    EXPECT_EQ(readings, down) << c.what;
  }
}

TEST(MessageBatches, AQuickPressIsHeldForOneFrameWhetherOrNotTheFrameReadsIt) {
  // A frame that does not read the key (the intro reads ESC alone) leaves the press
  // waiting as "pressed since", as ever, not as a key held down.
  ResetInputState();
  BeginMessageBatch();
  NoteKey(kKeyPageDown, true);
  NoteKey(kKeyPageDown, false);
  BeginMessageBatch();
  EXPECT_EQ(ReadKeyState(kKeyPageDown), 0x0001);
  // Within a frame the press reads once, the key down for the whole frame.
  BeginMessageBatch();
  NoteKey(kKeyControl, true);
  NoteKey(kKeyControl, false);
  EXPECT_EQ(ReadKeyState(kKeyControl), 0x8001);
  EXPECT_EQ(ReadKeyState(kKeyControl), 0x8000);
  BeginMessageBatch();
  EXPECT_EQ(ReadKeyState(kKeyControl), 0x0000);
}

TEST(MessageBatches, WithoutBatchesEveryMessageTakesEffectAsItComes) {
  ResetInputState();  // an adapter that never starts a batch holds a quick press its own way
  NoteKey(kKeyEscape, true);
  NoteKey(kKeyEscape, false);
  EXPECT_EQ(ReadKeyState(kKeyEscape), 0x0001);
  NoteLeftButton(true);
  NoteLeftButton(false);
  EXPECT_EQ(LeftButton(), 0);
}

TEST(Wheel, MessagesBetweenFramesAddUp) {
  ResetPlatformDouble();
  SetWheel(1, 0);
  for (int i = 0; i < 5; ++i) NoteWheel(+1);
  NoteWheel(-3);  // one step per message, whatever the size of the turn
  EXPECT_EQ(WheelCounter(), 4);
  for (int i = 0; i < 6; ++i) NoteWheel(-1);
  EXPECT_EQ(WheelCounter(), -2);
}

TEST(Pointer, IsKeptOnTheScreen) {
  ResetInputState();
  NotePointerMove(-5, 900);
  EXPECT_EQ(inputState.pointerX, 0);
  EXPECT_EQ(inputState.pointerY, 599);
  NotePointerMove(812, -1);
  EXPECT_EQ(inputState.pointerX, 799);
  EXPECT_EQ(inputState.pointerY, 0);
}

}  // namespace
