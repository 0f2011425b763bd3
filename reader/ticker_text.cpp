#include "reader/ticker_text.h"

std::string tickerText;
