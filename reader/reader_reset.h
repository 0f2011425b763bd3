// Puts the reader's state back to its values before the first reader frame (for tests
// and benchmarks): readerState, rainbowPhase, the hotspots and pointer, the ticker.
#pragma once

void ResetReader();
