/*
 * Creates or finds the accounts made from the command line and signs access tokens for them.
 * ensure_account returns an existing account's id untouched, otherwise inserts a confirmed account
 * inside a transaction and commits it. issue_access_token loads the account by id and signs a
 * token with a fresh id, issued at the current whole second.
 */
#include "app/accounts.hpp"

#include <stdexcept>

#include "auth/account_store.hpp"
#include "auth/password.hpp"
#include "auth/sessions.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::app {

std::string ensure_account(const ServerContext& ctx, const std::string& email, const std::string& password, bool admin) {
  auto& conn = ctx.database->connection();
  // An existing account is returned as is; the given password and admin flag are then ignored.
  if (auto existing = auth::find_account_by_email(conn, email)) return existing->id;
  db::Transaction transaction(conn, true);
  auth::NewAccount fresh;
  fresh.email = email;
  fresh.password_hash = password.empty() ? "" : auth::hash_password(password);
  fresh.confirmed = true;
  // Super-administrator when asked, or when the lower-cased e-mail equals the configured address;
  // an empty configured address never matches.
  fresh.super_admin = admin || (!ctx.config.admin_email.empty() && auth::lower_case(email) == ctx.config.admin_email);
  auto created = auth::insert_account(conn, fresh);
  db::SqliteFailure failure;
  // An insert failure throws before commit, so nothing is committed.
  if (!created.ok()) throw std::runtime_error("cannot create the account: " + created.error().message);
  if (!transaction.commit(failure)) throw std::runtime_error("cannot create the account: " + failure.message);
  return created->id;
}

std::string issue_access_token(const ServerContext& ctx, const std::string& user_id, std::int64_t ttl_seconds) {
  auto account = auth::find_account_by_id(ctx.database->connection(), user_id);
  if (!account) throw std::runtime_error("no such account");
  // Microseconds become whole seconds, e.g. 1700000000123456 gives 1700000000.
  return auth::sign_access_token(ctx, *account, new_uuid(), now_micros() / 1000000, ttl_seconds);
}

}  // namespace korval::app
