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
