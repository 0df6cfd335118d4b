#pragma once
// Windows-1251 text, for files and record fields that peers read in that code page.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to Windows-1251; characters with no Windows-1251 form become '?'.
std::string utf8ToCp1251(std::string_view utf8);
// Windows-1251 to UTF-8.
std::string cp1251ToUtf8(std::string_view cp1251);

// Copies text into a fixed array of a record as Windows-1251, cut to size-1 bytes,
// always NUL-terminated and zero-filled to the end.
void copyCp1251(char* destination, size_t size, std::string_view utf8);

// One character: its Windows-1251 byte ('?' when it has none), and a byte's character.
char cp1251FromCodePoint(char32_t codePoint);
char32_t cp1251ToCodePoint(unsigned char byte);

} // namespace platform
