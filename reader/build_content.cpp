#include "reader/build_content.h"

#include "content/content_data.h"
#include "reader/content.h"
#include "reader/hotspots.h"
#include "reader/pointer.h"
#include "reader/ticker_text.h"

void BuildContent() {
  for (int32_t s = 1; s <= kLastSection; ++s) {
    const int32_t count = kSectionLineCount[s];
    for (int32_t i = 0; i < count && i < kLastContentLine; ++i) {
      contentStore.lineText[i + 1][s] = kSectionLines[s][i];
    }
  }
  tickerText += kTickerMessage;

  LoadPointerSprites();
  LoadHotspotRows();

  AssignInks();
}
