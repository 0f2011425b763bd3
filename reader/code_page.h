// The text's byte code (code page 437) and Unicode: the reader draws bytes, while
// exported text and typed search queries are UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

// Each byte as the character its glyph shows. Code 0 (never text) becomes U+0000.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 to code page 437; characters the code page lacks and malformed bytes are
// dropped. A query typed on the keyboard goes through here.
std::string Utf8ToCp437(std::string_view text);
