#pragma once

#include <string>
#include <string_view>

namespace palux {

// Windows-1252, the 8-bit character set of the log texts and the files the
// program writes. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page
// leaves undefined, map to the control characters U+0081.. so that every
// byte survives a round trip.

// UTF-8 text of the given Windows-1252 bytes.
std::string Utf8FromCp1252(std::string_view bytes);

// Windows-1252 bytes of the given UTF-8 text; a character without a code
// (or a malformed sequence) becomes '?'.
std::string Cp1252FromUtf8(std::string_view utf8);

// Unicode code point of one Windows-1252 byte.
char32_t CodePointOfCp1252(unsigned char byte);

// Windows-1252 byte of one code point, or '?' when it has none.
unsigned char Cp1252OfCodePoint(char32_t cp);

}  // namespace palux
