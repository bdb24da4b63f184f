// Sessions: an access token (JWT, short-lived) and a rotating refresh token.
// Each refresh replaces the refresh token; an old one presented again within
// a few seconds (two windows refreshing at once) still works, later it is
// taken as stolen and ends the whole session.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "app/context.hpp"
#include "auth/account_store.hpp"
#include "common/result.hpp"

namespace korval::auth {

struct IssuedTokens {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::int64_t expires_at = 0;
};

// Opens a session for the account (in the caller's transaction).
Result<IssuedTokens> start_session(const app::ServerContext& ctx, db::Connection& conn, const Account& account);

// Exchanges a refresh token; the account it belongs to comes back in `account`.
Result<IssuedTokens> refresh_session(const app::ServerContext& ctx, db::Connection& conn,
                                     const std::string& refresh_token, Account& account);

enum class LogoutScope { global, local, others };
Status end_sessions(db::Connection& conn, const std::string& user_id, const std::string& session_id, LogoutScope scope);
bool session_is_live(db::Connection& conn, const std::string& session_id);

// The token response: session fields plus the user.
nlohmann::json session_json(const IssuedTokens& tokens, const Account& account);

// An access token for this account and session.
std::string sign_access_token(const app::ServerContext& ctx, const Account& account, const std::string& session_id,
                              std::int64_t now, std::int64_t ttl);

}  // namespace korval::auth
