// Unicode case folding uses the C library's wide-character tables through a
// C.UTF-8 locale object, so it does not depend on the process locale.
#include "text/unicode.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace korval::text {

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) { cp = c; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) { valid = false; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!valid) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

namespace {
locale_t utf8_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}
}  // namespace

std::u32string fold_case(std::u32string s) {
  locale_t loc = utf8_locale();
  for (auto& c : s) {
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    } else {
      c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
    }
  }
  return s;
}

namespace {

// Two-pointer wildcard matching with one backtrack point for the last '%':
// linear in practice, never recursive. `fold` maps a character to the form
// it is compared in.
template <typename View, typename Fold>
bool match(View value, View pattern, Fold fold) {
  using Char = typename View::value_type;
  std::size_t v = 0, p = 0;
  std::size_t star_p = View::npos, star_v = 0;
  while (v < value.size()) {
    if (p < pattern.size()) {
      Char pc = pattern[p];
      if (pc == Char('%')) {
        star_p = p++;
        star_v = v;
        continue;
      }
      if (pc == Char('_')) { ++p; ++v; continue; }
      bool escaped = pc == Char('\\') && p + 1 < pattern.size();
      if (escaped) pc = pattern[p + 1];
      if (fold(pc) == fold(value[v])) {
        p += escaped ? 2 : 1;
        ++v;
        continue;
      }
    }
    if (star_p == View::npos) return false;
    p = star_p + 1;
    v = ++star_v;
  }
  while (p < pattern.size() && pattern[p] == Char('%')) ++p;
  return p == pattern.size();
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool like_match(std::u32string_view value, std::u32string_view pattern) {
  return match(value, pattern, [](char32_t c) { return c; });
}

bool like(std::string_view value, std::string_view pattern, bool case_insensitive) {
  // Most names and patterns are plain ASCII: compare bytes, allocate nothing.
  if (is_ascii(value) && is_ascii(pattern)) {
    if (!case_insensitive) return match(value, pattern, [](char c) { return c; });
    return match(value, pattern, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  }
  auto v = decode_utf8(value);
  auto p = decode_utf8(pattern);
  if (case_insensitive) {
    v = fold_case(std::move(v));
    p = fold_case(std::move(p));
  }
  return like_match(v, p);
}

}  // namespace korval::text
