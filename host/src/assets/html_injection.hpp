// Puts the host's scripts at the top of a page, each with its nonce, so they run before
// any of the page's own scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korval::assets {

struct InjectedScript {
  std::string_view text;
  std::string nonce;
};

// Inserted right after the opening <head> tag; without one, after <html>, after the
// doctype, or at the very start, so the document's mode never changes.
std::string inject_scripts(std::string_view html, const std::vector<InjectedScript>& scripts);

}  // namespace korval::assets
