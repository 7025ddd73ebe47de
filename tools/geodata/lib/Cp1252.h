// UTF-8 to Windows-1252, the single-byte code page of every text the viewer reads.
#pragma once

#include <string>
#include <string_view>

namespace geodata {

// Characters outside the code page are transliterated (diacritics dropped, ligatures spelt
// out); what has no Latin form becomes '?', and *exact is set false when that happens.
// Invalid UTF-8 bytes also become '?'.
std::string Utf8ToCp1252(std::string_view utf8, bool* exact = nullptr);

// The inverse, for tests and diagnostics.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace geodata
