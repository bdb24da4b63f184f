/*
 * Produces random version 4 UUID text from libsodium's generator and rewrites UUID text from
 * clients into one lower-case, hyphenated form. new_uuid keeps no state. normalize_uuid returns an
 * empty string for anything it rejects, so callers test the result for emptiness.
 */
#include "common/uuid.hpp"

#include <sodium.h>

#include <array>
#include <cctype>

namespace korval {

std::string new_uuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Byte 6 gets the version nibble 4 and byte 8 the variant bits 10, so the text always shows '4'
  // at index 14 and one of 8, 9, a or b at index 19.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

std::string normalize_uuid(std::string_view text) {
  // A braced form of 38 characters is reduced to the 36 inside the braces.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  std::string hex;
  for (char c : text) {
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (hex.size() != 32) return {};
  // Hyphens are skipped above, so their places are checked here: a 36-character text needs them at
  // 8, 13, 18 and 23, and a 32-character text can hold none.
  if (text.size() == 36 && (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')) return {};
  if (text.size() != 36 && text.size() != 32) return {};
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace korval
