// /storage/v1: the public bucket of company logos. Uploads (multipart from a
// browser File, or a raw body) by a signed-in user under their own id;
// public downloads without any key, with caching headers.
#pragma once

#include <string>

#include "app/context.hpp"
#include "http/message.hpp"

namespace korval::storage {

// `route` is the path after /storage/v1 (still percent-encoded).
http::Response handle_storage_request(const http::Request& request, const std::string& route,
                                      const app::ServerContext& ctx);

}  // namespace korval::storage
