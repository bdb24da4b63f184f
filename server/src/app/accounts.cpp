#include "app/accounts.hpp"

#include <stdexcept>

#include "auth/jwt.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::app {

std::string ensure_account(const ServerContext& ctx, const std::string& email) {
  auto& conn = ctx.database->connection();
  db::SqliteFailure failure;
  std::vector<std::string> found;
  db::SqlFragment lookup;
  lookup.append("SELECT id FROM auth_users WHERE email = ").bind(email);
  db::query_texts(conn, lookup, found, failure);
  if (!found.empty()) return found.front();

  std::string id = new_uuid();
  db::Transaction transaction(conn, true);
  db::SqlFragment user, profile;
  user.append("INSERT INTO auth_users (id, email) VALUES (").bind(id).append(", ").bind(email).append(")");
  profile.append("INSERT INTO profiles (id, username) VALUES (").bind(id).append(", ").bind(email).append(")");
  if (!db::execute(conn, user, failure) || !db::execute(conn, profile, failure) || !transaction.commit(failure))
    throw std::runtime_error("cannot create the account: " + failure.message);
  return id;
}

std::string issue_access_token(const ServerContext& ctx, const std::string& user_id, const std::string& email,
                               std::int64_t ttl_seconds) {
  std::int64_t now = now_micros() / 1000000;
  nlohmann::json claims = {{"aud", "authenticated"}, {"sub", user_id},       {"email", email},
                           {"role", "authenticated"}, {"iat", now},          {"exp", now + ttl_seconds},
                           {"iss", "korval"},         {"aal", "aal1"},       {"is_anonymous", false}};
  return auth::sign_jwt(claims, ctx.jwt_secret);
}

}  // namespace korval::app
