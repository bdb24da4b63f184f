// /rest/v1: the tables API. One function per stage: parse the request, plan
// it against the schema, build SQL, run it in a transaction, shape the answer.
#pragma once

#include "app/context.hpp"
#include "http/message.hpp"
#include "policy/auth_context.hpp"

namespace korval::rest {

// `table` is the decoded path segment after /rest/v1/.
http::Response handle_table_request(const http::Request& request, const std::string& table,
                                    const policy::AuthContext& auth, const app::ServerContext& ctx);

// The JSON error response of an ApiError (PostgREST's shape).
http::Response error_response(const ApiError& error);

}  // namespace korval::rest
