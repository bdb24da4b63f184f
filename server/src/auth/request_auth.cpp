#include "auth/request_auth.hpp"

#include <algorithm>

#include "auth/account_store.hpp"
#include "auth/jwt.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::auth {

Result<policy::AuthContext> authenticate(const http::Request& request, const app::ServerContext& ctx) {
  policy::AuthContext auth;
  std::string header = request.header("authorization");
  if (header.empty()) return auth;
  if (header.size() < 7 || !std::equal(header.begin(), header.begin() + 7, "Bearer ", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      }))
    return errors::jwt_invalid("Authorization header is not a Bearer token");
  KORVAL_TRY_ASSIGN(claims, verify_jwt(header.substr(7), ctx.jwt_secret, now_micros() / 1000000));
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
  return auth;
}

}  // namespace korval::auth
