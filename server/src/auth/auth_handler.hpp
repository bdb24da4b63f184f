// /auth/v1: sign-up, password and refresh-token grants, sign-out, the current
// user, password reset and the e-mail links, as supabase-js calls them.
#pragma once

#include <string>

#include "app/context.hpp"
#include "http/message.hpp"

namespace korval::auth {

// `route` is the path after /auth/v1 (e.g. "/token").
http::Response handle_auth_request(const http::Request& request, const std::string& route, const app::ServerContext& ctx);

}  // namespace korval::auth
