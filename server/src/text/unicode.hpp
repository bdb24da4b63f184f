// Unicode helpers for matching: UTF-8 decoding, simple case folding and the
// LIKE/ILIKE matcher (% and _ wildcards, backslash escape) used by filters.
#pragma once

#include <string>
#include <string_view>

namespace korval::text {

std::u32string decode_utf8(std::string_view s);
// Lower-cases every letter (É → é, Σ → σ), as ILIKE compares them.
std::u32string fold_case(std::u32string s);
// PostgreSQL LIKE semantics on code points.
bool like_match(std::u32string_view value, std::u32string_view pattern);
bool like(std::string_view value, std::string_view pattern, bool case_insensitive);

}  // namespace korval::text
