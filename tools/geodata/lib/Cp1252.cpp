#include "Cp1252.h"

#include <cstdint>

namespace geodata {
namespace {

// Unicode code points of the bytes 0x80..0x9F (0 = unassigned).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Base letters of Latin Extended-A (U+0100..U+017F); '?' marks entries handled elsewhere.
constexpr char kLatinExtA[] =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "Oo??RrRrRrSsSsSs"
    "??TtTtTtUuUuUuUu"
    "UuUuWwYy?ZzZz??s";

int ToByte(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == cp) return 0x80 + k;
  return -1;
}

// Latin form of a code point outside the code page, or nullptr.
const char* Transliterate(uint32_t cp, char* buf) {
  if (cp == 0x0132) return "IJ";
  if (cp == 0x0133) return "ij";
  if (cp >= 0x0100 && cp <= 0x017F && kLatinExtA[cp - 0x100] != '?') {
    buf[0] = kLatinExtA[cp - 0x100];
    buf[1] = 0;
    return buf;
  }
  switch (cp) {
    case 0x0218:
      return "S";
    case 0x0219:
      return "s";
    case 0x021A:
      return "T";
    case 0x021B:
      return "t";
    case 0x01A0:
      return "O";
    case 0x01A1:
      return "o";
    case 0x01AF:
      return "U";
    case 0x01B0:
      return "u";
    case 0x01CD:
      return "A";
    case 0x01CE:
      return "a";
    case 0x01CF:
      return "I";
    case 0x01D0:
      return "i";
    case 0x01D1:
      return "O";
    case 0x01D2:
      return "o";
    case 0x01D3:
      return "U";
    case 0x01D4:
      return "u";
    case 0x0259:
      return "e";
    case 0x02BB:
    case 0x02BC:
    case 0x02BF:
    case 0x02BE:
    case 0x2032:
      return "'";
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2002:
    case 0x2003:
    case 0x2009:
    case 0x200A:
    case 0x202F:
      return " ";
    case 0x200B:
    case 0x200E:
    case 0x200F:
    case 0xFEFF:
      return "";
    default:
      break;
  }
  // Latin Extended Additional (Vietnamese and others): drop the marks.
  if (cp >= 0x1EA0 && cp <= 0x1EF9) {
    static constexpr char kViet[] =
        "AaAaAaAaAaAaAaAaAaAaAaAa"  // 1EA0..1EB7
        "EeEeEeEeEeEeEeEe"          // 1EB8..1EC7
        "IiIi"                      // 1EC8..1ECB
        "OoOoOoOoOoOoOoOoOoOoOoOo"  // 1ECC..1EE3
        "UuUuUuUuUuUuUu"            // 1EE4..1EF1
        "YyYyYyYy";                 // 1EF2..1EF9
    buf[0] = kViet[cp - 0x1EA0];
    buf[1] = 0;
    return buf;
  }
  return nullptr;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view s, bool* exact) {
  std::string out;
  out.reserve(s.size());
  bool ok = true;
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      out += '?';
      ok = false;
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out += '?';
      ok = false;
      break;
    }
    bool valid = true;
    for (int k = 1; k < len; ++k) {
      uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out += '?';
      ok = false;
      ++i;
      continue;
    }
    i += len;
    int b = ToByte(cp);
    if (b >= 0) {
      out += static_cast<char>(b);
      continue;
    }
    char buf[2];
    if (const char* t = Transliterate(cp, buf)) {
      out += t;
      continue;
    }
    out += '?';
    ok = false;
  }
  if (exact) *exact = ok;
  return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    if (cp < 0x80)
      out += static_cast<char>(cp);
    else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace geodata
