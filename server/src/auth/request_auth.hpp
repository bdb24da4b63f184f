// Decides who a request comes from: no token or the anonymous key → anon; a
// valid user token → that account; anything else → 401.
#pragma once

#include "app/context.hpp"
#include "common/result.hpp"
#include "http/message.hpp"
#include "policy/auth_context.hpp"

namespace korval::auth {

Result<policy::AuthContext> authenticate(const http::Request& request, const app::ServerContext& ctx);

}  // namespace korval::auth
