#pragma once
// The one place where Windows-1252 bytes (records, data files) meet Unicode
// (controls, UTF-8 files). Every byte value 0..255 round-trips through QString.
#include <QString>
#include <string>
#include <string_view>

namespace mirvalo {

// Windows-1252 bytes -> Unicode. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value so
// nothing is lost.
QString FromCp1252(std::string_view bytes);

// Unicode -> Windows-1252 bytes. Characters the code page cannot hold become '?'.
std::string ToCp1252(const QString& text);

// Whether the code page has a byte for the character.
bool Cp1252Holds(char32_t c);
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);

} // namespace mirvalo
