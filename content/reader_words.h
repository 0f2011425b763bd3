// The words the reader's keyboard additions show on screen: the help overlay, the
// search line, the volume and the resume offer over the ticker strip. Plain ASCII,
// which is the same in code page 437.
#pragma once

// The help overlay (F1 or ?): one line each, drawn in the text window.
inline constexpr const char* kHelpLines[] = {
    "                              KEYS OF THE MAGAZINE",
    "",
    "  Up / Down ............... scroll smoothly while held",
    "  Left / Right ............ ticker speed and direction, a step a press",
    "  Page Up / Page Down ..... a window of 33 lines at a time",
    "  Home / End .............. start / end of the section",
    "  Tab / Shift+Tab ......... next / previous section",
    "  1  2  3  4 .............. choose a tune (as the tune buttons)",
    "  M ....................... music off / on (as the speaker button)",
    "  + / - ................... music volume, eight steps",
    "  / or Ctrl+F ............. search all sections as you type;",
    "                            Enter goes to the first hit, ESC closes",
    "  N or F3 ................. next hit",
    "  Shift+N or Shift+F3 ..... previous hit",
    "  C ....................... calm mode: still colours, instant changes,",
    "                            a ticker that waits for an arrow key",
    "  Backspace ............... back to where you left off (while offered)",
    "  F1 or ? ................. this list",
    "  Alt+Enter ............... full screen or a window",
    "  ESC ..................... ends the magazine (closes search first)",
    "",
    "                          Any key closes this list.",
};

// The search line over the ticker strip.
inline constexpr const char* kSearchPrompt = "Find: ";
inline constexpr const char* kSearchNoMatch = "no match";
inline constexpr const char* kSearchHits = "hits";          // "12 hits"
inline constexpr const char* kSearchOneHit = "1 hit";
inline constexpr const char* kSearchHitOf = "hit";          // "hit 3 of 12"
inline constexpr const char* kSearchOf = "of";
inline constexpr const char* kSearchWrappedToStart = "wrapped to the start";
inline constexpr const char* kSearchWrappedToEnd = "wrapped to the end";
inline constexpr const char* kSearchKeys = "Enter: go  N/F3: next  Shift+N: previous  ESC: close";

// The volume, shown for two seconds.
inline constexpr const char* kVolumeLabel = "MUSIC VOLUME ";

// The resume offer: "Backspace: back to <section title>, line N".
inline constexpr const char* kResumeOffer = "Backspace: back to ";
inline constexpr const char* kResumeLine = ", line ";

// The calm mode's note when its key switches it.
inline constexpr const char* kCalmOn = "Calm mode on: still colours, instant section changes";
inline constexpr const char* kCalmOff = "Calm mode off";
