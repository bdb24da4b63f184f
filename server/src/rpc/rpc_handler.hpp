// /rest/v1/rpc/<name>: the server functions, called with a JSON object of
// named arguments. Each function declares its parameters; a call whose
// argument names do not fit gets PostgREST's PGRST202.
#pragma once

#include <string>

#include "app/context.hpp"
#include "http/message.hpp"
#include "policy/auth_context.hpp"

namespace korval::rpc {

http::Response handle_rpc_request(const http::Request& request, const std::string& name,
                                  const policy::AuthContext& auth, const app::ServerContext& ctx);

}  // namespace korval::rpc
