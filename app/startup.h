// The program's spine: start-up, the intro and reader loops and the switch between them.
#pragma once
#include <cstdint>
#include <string>

constexpr const char* kWindowTitle = "THE VELDRUNE";

extern int32_t introButton;

// The start-up sequence, ending just before the intro loop. Returns 0, or -1 when
// the program must end (window or intro tune unavailable; anything to say is said).
int32_t Startup();
// The same with the intro tune given: tests hand it damaged data.
int32_t StartupWithTune(const unsigned char* tune, int32_t tuneBytes);

// True only for the key state 0x8001: ESC is down now and was pressed since the last poll.
bool EscapePressed();

// One pass of each loop; false when the loop is to be left (tested at the pass's start).
bool IntroFrame();
bool ReaderFrame();

void IntroLoop();
// After the intro: LeaveIntro stops the intro tune (the program is ending); SwitchToReader
// stops it and starts the reader's first tune.
void LeaveIntro();
void SwitchToReader();
void ReaderLoop();

// The issue's text as the start-up builds it (titles, scroller, content, ticker,
// font), with no window and no sound.
void BuildIssueText();
// --export: builds the issue's text as the start-up does (no window, no sound) and
// writes it into `directory`. Returns 0, or -1 with `error` set.
int32_t ExportWholeIssue(const std::string& directory, std::string& error);
