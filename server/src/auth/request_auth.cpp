#include "auth/request_auth.hpp"

#include <algorithm>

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
  auth.email = claims.value("email", "");
  std::string email_lower = auth.email;
  std::transform(email_lower.begin(), email_lower.end(), email_lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auth.super_admin = !ctx.config.admin_email.empty() && email_lower == ctx.config.admin_email;
  return auth;
}

}  // namespace korval::auth
