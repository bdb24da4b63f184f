// The MIME type sent for a served file, chosen from its name's extension.
#pragma once

#include <string_view>

namespace korval::assets {

// "application/octet-stream" when the extension is not recognised.
std::string_view mime_type_for(std::string_view path);

}  // namespace korval::assets
