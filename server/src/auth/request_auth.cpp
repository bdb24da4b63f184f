#include "auth/request_auth.hpp"

#include <algorithm>

#include "auth/account_store.hpp"
#include "auth/jwt.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"
#include "db/change_log.hpp"

#include <unordered_map>

namespace korval::auth {
namespace {

// Per worker thread: tokens already verified (until they expire) and the
// account state read for them, valid while the accounts table has not changed
// since. A deactivation or a role change is a write to that table, so it is
// seen by the very next request.
struct CachedCaller {
  policy::AuthContext auth;
  std::int64_t expires_at = 0;
  std::uint64_t accounts_generation = 0;
};

constexpr std::size_t kCachedTokens = 4096;

std::unordered_map<std::string, CachedCaller>& token_cache() {
  thread_local std::unordered_map<std::string, CachedCaller> cache;
  return cache;
}

}  // namespace

Result<policy::AuthContext> authenticate(const http::Request& request, const app::ServerContext& ctx) {
  policy::AuthContext auth;
  std::string header = request.header("authorization");
  if (header.empty()) return auth;
  if (header.size() < 7 || !std::equal(header.begin(), header.begin() + 7, "Bearer ", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      }))
    return errors::jwt_invalid("Authorization header is not a Bearer token");
  std::string token = header.substr(7);
  std::int64_t now = now_micros() / 1000000;
  std::uint64_t generation = db::ChangeLog::instance().generation("auth_users");
  auto& cache = token_cache();
  if (auto hit = cache.find(token); hit != cache.end()) {
    if (hit->second.expires_at > now && hit->second.accounts_generation == generation) return hit->second.auth;
    cache.erase(hit);
  }
  KORVAL_TRY_ASSIGN(claims, verify_jwt(token, ctx.jwt_secret, now));
  std::string role = claims.value("role", "");
  if (role == "anon") return auth;
  if (role == "service_role") {
    auth.role = policy::Role::service;
    return auth;
  }
  if (role != "authenticated") return errors::jwt_invalid("JWT role is not allowed");
  auth.role = policy::Role::authenticated;
  auth.user_id = normalize_uuid(claims.value("sub", ""));
  if (auth.user_id.empty()) return errors::jwt_invalid("JWT subject is not an account");
  // The account's current state decides, not what the token says: a
  // deactivated account is refused at once, and the super-administrator right
  // is the server's own record.
  db::SqlFragment q;
  q.append("SELECT json_object('email', email, 'active', is_active, 'admin', is_super_admin) FROM auth_users WHERE id = ")
      .bind(auth.user_id);
  std::vector<nlohmann::json> rows;
  db::SqliteFailure failure;
  if (!db::query_json(ctx.database->connection(), q, rows, failure)) return db::sqlite_error_to_api(failure);
  if (rows.empty()) return errors::jwt_invalid("The account of this token no longer exists");
  if (rows[0]["active"].get<int>() == 0) return errors::jwt_invalid("The account of this token is deactivated");
  auth.email = rows[0]["email"];
  auth.super_admin = rows[0]["admin"].get<int>() != 0 ||
                    (!ctx.config.admin_email.empty() && lower_case(auth.email) == ctx.config.admin_email);
  if (claims.contains("exp") && claims["exp"].is_number_integer()) {
    if (cache.size() >= kCachedTokens) cache.clear();
    cache.emplace(token, CachedCaller{auth, claims["exp"].get<std::int64_t>(), generation});
  }
  return auth;
}

}  // namespace korval::auth
