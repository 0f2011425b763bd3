// Frame pacing: never more than 60 frames a second, whatever the display's refresh.
#pragma once
#include <chrono>

using PacingClock = std::chrono::steady_clock;
constexpr PacingClock::duration kFramePeriod =
    std::chrono::duration_cast<PacingClock::duration>(std::chrono::duration<double>(1.0 / 60.0));

struct FramePacing {
  PacingClock::time_point deadline;  // earliest moment the next frame may be shown
  bool started = false;
};

// How long to wait before showing a frame at `now`: the time that remains of the
// frame period, never the time already spent. Zero when the frame is late.
PacingClock::duration TimeToWait(const FramePacing& pacing, PacingClock::time_point now);

// Records that a frame was shown at `shownAt`. A late frame does not earn the
// next ones a burst: the period restarts from the moment it was shown.
void NoteFrameShown(FramePacing& pacing, PacingClock::time_point shownAt);

// Pacing where the display's refresh calls the program (a browser's animation frames):
// the frame runs at a refresh or the refresh is skipped. Displays refreshing faster
// than 75 Hz skip refreshes to keep to 60 frames a second; slower ones (60 Hz, or a
// busy machine that refreshes less often) run a frame at every refresh.
struct RefreshPacing {
  double dueMs = 0.0;          // when the next frame is due
  double lastRefreshMs = -1.0;
  double refreshMs = 1000.0 / 60.0;  // the refresh interval, smoothed
  bool started = false;
};

// Called at every refresh, at `nowMs`: true when a frame is to run at it.
bool RunFrameAtRefresh(RefreshPacing& pacing, double nowMs);
