// Finds where a page's head starts (case-insensitively) and inserts script elements.
#include "assets/html_injection.hpp"

#include <algorithm>
#include <cctype>

namespace korval::assets {
namespace {

// Position just after the first tag that starts with `prefix` (e.g. "<head"), if any.
std::size_t after_tag(const std::string& lowered, std::string_view prefix) {
  // Builds one block of nonce-bearing script elements and inserts it just after the opening head
  // tag, falling back to the html tag, the doctype, then the start of the text. Tags are found in
  // a lowercased copy, whose offsets match the original because the conversion keeps its length.
  std::size_t at = 0;
  while ((at = lowered.find(prefix, at)) != std::string::npos) {
    const std::size_t next = at + prefix.size();
    // A prefix counts only when followed by '>' or whitespace, so "<header" is not taken for
    // "<head".
    if (next < lowered.size() && (lowered[next] == '>' || std::isspace(static_cast<unsigned char>(lowered[next])))) {
      const std::size_t close = lowered.find('>', next);
      // A tag with no closing '>' yields npos, passing on to the next fall-back.
      return close == std::string::npos ? std::string::npos : close + 1;
    }
    at = next;
  }
  return std::string::npos;
}

}  // namespace

std::string inject_scripts(std::string_view html, const std::vector<InjectedScript>& scripts) {
  std::string block;
  for (const auto& script : scripts) {
    block += "<script nonce=\"" + script.nonce + "\">";
    block += script.text;
    block += "</script>";
  }
  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t position = after_tag(lowered, "<head");
  if (position == std::string::npos) position = after_tag(lowered, "<html");
  if (position == std::string::npos) position = after_tag(lowered, "<!doctype");
  if (position == std::string::npos) position = 0;
  std::string out(html);
  out.insert(position, block);
  return out;
}

}  // namespace korval::assets
