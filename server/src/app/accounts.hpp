// Accounts made from the command line: the first administrator (user create)
// and accounts with a token for tests (mint-token). Sign-ups go through the
// auth service instead.
#pragma once

#include <string>

#include "app/context.hpp"

namespace korval::app {

// The id of the account with this e-mail, created confirmed (with its
// profile) if absent. An empty password leaves it without one (no sign-in).
std::string ensure_account(const ServerContext& ctx, const std::string& email, const std::string& password = "",
                           bool admin = false);

// An access token for that account, valid for ttl_seconds.
std::string issue_access_token(const ServerContext& ctx, const std::string& user_id, std::int64_t ttl_seconds);

}  // namespace korval::app
