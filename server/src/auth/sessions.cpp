/*
 * Creates, refreshes and ends login sessions stored in auth_sessions and auth_refresh_tokens.
 * start_session inserts a session row and its first refresh token. refresh_session finds a token
 * by its SHA-256, checks the session and the account, marks the token rotated and issues a new one
 * in the same session. end_sessions revokes sessions by setting revoked_at. Only token hashes
 * reach the database; the plain refresh token is handed to the caller once, and every access token
 * is a fresh JWT from sign_access_token.
 */
#include "auth/sessions.hpp"

#include "auth/auth_error.hpp"
#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::auth {
namespace {

using nlohmann::json;

std::int64_t now_seconds() { return now_micros() / 1000000; }

// Turns a SQLite failure into an ApiError so callers can chain steps with KORVAL_TRY.
Status run(db::Connection& conn, const db::SqlFragment& q) {
  db::SqliteFailure failure;
  if (!db::execute(conn, q, failure)) return db::sqlite_error_to_api(failure);
  return ok_status();
}

// 24 random bytes give a 32-character token. Only its hash is inserted, so the table holds no
// value that could be presented as a token.
Result<std::string> new_refresh_token(db::Connection& conn, const std::string& session_id, std::int64_t now) {
  std::string token = random_token(24);
  db::SqlFragment q;
  q.append("INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (").bind(sha256_hex(token))
      .append(", ").bind(session_id).append(", ").bind(now).append(")");
  KORVAL_TRY(run(conn, q));
  return token;
}

// expires_at is absolute seconds: with now 1000 and access_token_ttl 3600 it is 4600, while
// expires_in stays 3600.
IssuedTokens issue(const app::ServerContext& ctx, const Account& account, const std::string& session_id,
                   std::string refresh_token, std::int64_t now) {
  IssuedTokens t;
  t.expires_in = ctx.config.access_token_ttl;
  t.expires_at = now + t.expires_in;
  t.access_token = sign_access_token(ctx, account, session_id, now, t.expires_in);
  t.refresh_token = std::move(refresh_token);
  return t;
}

}  // namespace

std::string sign_access_token(const app::ServerContext& ctx, const Account& account, const std::string& session_id,
                              std::int64_t now, std::int64_t ttl) {
  // A copy, so the flag added for the token never reaches the stored account metadata.
  json metadata = account.metadata;
  metadata["is_super_admin"] = account.super_admin;
  json claims = {{"aud", "authenticated"},
                 {"exp", now + ttl},
                 {"iat", now},
                 {"iss", ctx.public_url + "/auth/v1"},
                 {"sub", account.id},
                 {"email", account.email},
                 {"phone", ""},
                 {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
                 {"user_metadata", metadata},
                 {"role", "authenticated"},
                 {"aal", "aal1"},
                 {"amr", {{{"method", "password"}, {"timestamp", now}}}},
                 {"session_id", session_id},
                 {"is_anonymous", false}};
  return sign_jwt(claims, ctx.jwt_secret);
}

Result<IssuedTokens> start_session(const app::ServerContext& ctx, db::Connection& conn, const Account& account) {
  std::string session_id = new_uuid();
  std::int64_t now = now_seconds();
  db::SqlFragment q;
  // The session row is inserted before new_refresh_token links a token to its id.
  q.append("INSERT INTO auth_sessions (id, user_id) VALUES (").bind(session_id).append(", ").bind(account.id).append(")");
  KORVAL_TRY(run(conn, q));
  KORVAL_TRY_ASSIGN(refresh, new_refresh_token(conn, session_id, now));
  return issue(ctx, account, session_id, std::move(refresh), now);
}

Result<IssuedTokens> refresh_session(const app::ServerContext& ctx, db::Connection& conn,
                                     const std::string& refresh_token, Account& account) {
  std::int64_t now = now_seconds();
  db::SqlFragment lookup;
  lookup.append("SELECT json_object('session_id', r.session_id, 'rotated_at', r.rotated_at, 'user_id', s.user_id, "
                "'revoked', s.revoked_at IS NOT NULL) FROM auth_refresh_tokens r JOIN auth_sessions s ON s.id = r.session_id "
                "WHERE r.token_hash = ")
      .bind(sha256_hex(refresh_token));
  std::vector<json> rows;
  db::SqliteFailure failure;
  if (!db::query_json(conn, lookup, rows, failure)) return db::sqlite_error_to_api(failure);
  // An unknown token and a deleted account give refresh_token_not_found, a revoked session gives
  // session_expired, and a deactivated account gives user_banned.
  if (rows.empty())
    return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  const auto& row = rows.front();
  std::string session_id = row["session_id"];
  if (row["revoked"].get<int>() != 0) return auth_error(400, "session_expired", "Invalid Refresh Token: Session Expired");

  auto found = find_account_by_id(conn, row["user_id"]);
  if (!found) return auth_error(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  if (!found->active) return auth_error(400, "user_banned", "User is banned");
  account = *found;

  // Already rotated: within refresh_reuse_seconds the old token still yields a new one, and
  // rotated_at is left unchanged. With a window of 10 and rotated_at 1000, a request at 1005
  // succeeds, while one at 1020 revokes this session and fails.
  if (!row["rotated_at"].is_null()) {
    std::int64_t rotated_at = row["rotated_at"].get<std::int64_t>();
    if (now - rotated_at > ctx.config.refresh_reuse_seconds) {
      // Reused long after it was replaced: someone else may hold it. End the session.
      KORVAL_TRY(end_sessions(conn, account.id, session_id, LogoutScope::local));
      return auth_error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
  } else {
    // First use: stamping rotated_at starts the reuse window for this token.
    db::SqlFragment rotate;
    rotate.append("UPDATE auth_refresh_tokens SET rotated_at = ").bind(now).append(" WHERE token_hash = ")
        .bind(sha256_hex(refresh_token));
    KORVAL_TRY(run(conn, rotate));
  }
  KORVAL_TRY_ASSIGN(next, new_refresh_token(conn, session_id, now));
  return issue(ctx, account, session_id, std::move(next), now);
}

// global revokes every live session of the user, local only session_id, and others every session
// except session_id. Rows that are already revoked keep their first revoked_at.
Status end_sessions(db::Connection& conn, const std::string& user_id, const std::string& session_id, LogoutScope scope) {
  db::SqlFragment q;
  q.append("UPDATE auth_sessions SET revoked_at = ").bind(now_timestamp()).append(" WHERE revoked_at IS NULL AND user_id = ")
      .bind(user_id);
  if (scope == LogoutScope::local) q.append(" AND id = ").bind(session_id);
  if (scope == LogoutScope::others) q.append(" AND id <> ").bind(session_id);
  return run(conn, q);
}

bool session_is_live(db::Connection& conn, const std::string& session_id) {
  db::SqlFragment q;
  q.append("SELECT count(*) FROM auth_sessions WHERE revoked_at IS NULL AND id = ").bind(session_id);
  std::int64_t count = 0;
  db::SqliteFailure failure;
  // A failed query also counts as not live.
  return db::query_int(conn, q, count, failure) && count > 0;
}

json session_json(const IssuedTokens& tokens, const Account& account) {
  return {{"access_token", tokens.access_token}, {"token_type", "bearer"}, {"expires_in", tokens.expires_in},
          {"expires_at", tokens.expires_at},     {"refresh_token", tokens.refresh_token}, {"user", user_json(account)}};
}

}  // namespace korval::auth
