// Accounts as the tables API needs them: the account row every business row
// points at, and its profile. The auth service creates them on sign-up; the
// mint-token command creates them for tests and administration.
#pragma once

#include <string>

#include "app/context.hpp"

namespace korval::app {

// The id of the account with this e-mail, created (with its profile) if absent.
std::string ensure_account(const ServerContext& ctx, const std::string& email);

// An access token for that account, valid for ttl_seconds.
std::string issue_access_token(const ServerContext& ctx, const std::string& user_id, const std::string& email,
                               std::int64_t ttl_seconds);

}  // namespace korval::app
