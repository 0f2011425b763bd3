#include "reader/reader_reset.h"

#include "reader/hotspots.h"
#include "reader/pointer.h"
#include "reader/reader_state.h"
#include "reader/text_view.h"
#include "reader/ticker.h"

void ResetReader() {
  readerState = ReaderState{};
  rainbowPhase = 0;
  ResetHotspots();
  ResetPointer();
  ResetTicker();
}
