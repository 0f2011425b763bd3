// The ticker's whole text: 101 spaces, then the message that BuildContent appends.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kTickerLeadingSpaces = 101;

extern std::string tickerText;
