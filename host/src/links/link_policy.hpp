// Which addresses the host hands to the system's default handler (browser, mail
// program, dialler): http(s) and mailto addresses with a word after the scheme, and
// telephone numbers, including E.164 numbers such as "tel:+2250700000000".
#pragma once

#include <string_view>

namespace korval::links {

bool may_open_externally(std::string_view address);

}  // namespace korval::links
