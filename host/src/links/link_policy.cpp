// The address pattern. The first three alternatives need a word character after the
// scheme and at least one character more; telephone numbers get their own alternative
// because an international number begins with "+" and a short one has a single digit.
#include "links/link_policy.hpp"

#include <regex>
#include <string>

namespace korval::links {

bool may_open_externally(std::string_view address) {
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+|^tel:\+?[0-9]+$)");
  return std::regex_search(std::string(address), pattern);
}

}  // namespace korval::links
