// The ticker's whole text: 101 spaces, then the message that BuildContent appends.
#pragma once
#include <string>

extern std::string tickerText;
