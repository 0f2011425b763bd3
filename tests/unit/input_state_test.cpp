#include <gtest/gtest.h>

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
      {"tapped between two readings", [] { NoteKey(kKeyEscape, true); NoteKey(kKeyEscape, false); }, 0x0001},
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
  NoteKey(kKeyEscape, true);
  EXPECT_TRUE(EscapePressed());
  EXPECT_FALSE(EscapePressed()) << "a key still held from the last poll is not a press";
  NoteKey(kKeyEscape, false);
  NoteKey(kKeyEscape, true);
  NoteKey(kKeyEscape, false);
  EXPECT_FALSE(EscapePressed()) << "a tap between two polls is not a press";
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
