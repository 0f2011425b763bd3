#include "platform/pacing.h"

PacingClock::duration TimeToWait(const FramePacing& pacing, PacingClock::time_point now) {
  if (!pacing.started || now >= pacing.deadline) return PacingClock::duration::zero();
  return pacing.deadline - now;
}

void NoteFrameShown(FramePacing& pacing, PacingClock::time_point shownAt) {
  const PacingClock::time_point onTime = pacing.deadline + kFramePeriod;
  // On time: keep the rhythm exact. Late by more than a frame: start again from now.
  pacing.deadline = (pacing.started && shownAt < pacing.deadline + kFramePeriod && shownAt >= pacing.deadline)
                        ? onTime
                        : shownAt + kFramePeriod;
  pacing.started = true;
}

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kFastRefreshMs = 1000.0 / 75.0;
// A refresh this close before the frame is due still runs it: refreshes jitter.
constexpr double kEarlyMs = 5.0;
// Longer gaps (a hidden tab) say nothing about the display.
constexpr double kRefreshGapMs = 100.0;
}  // namespace

bool RunFrameAtRefresh(RefreshPacing& pacing, double nowMs) {
  const double gap = nowMs - pacing.lastRefreshMs;
  if (pacing.lastRefreshMs >= 0 && gap < kRefreshGapMs) pacing.refreshMs += (gap - pacing.refreshMs) / 16.0;
  pacing.lastRefreshMs = nowMs;
  if (pacing.refreshMs < kFastRefreshMs && pacing.started && nowMs < pacing.dueMs - kEarlyMs) return false;
  // On time keeps the rhythm; more than a frame late starts it again from now.
  pacing.dueMs = (pacing.started && nowMs < pacing.dueMs + kFrameMs) ? pacing.dueMs + kFrameMs : nowMs + kFrameMs;
  pacing.started = true;
  return true;
}
