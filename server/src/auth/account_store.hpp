// The accounts table of the auth service: reading and writing accounts, and
// the user JSON that supabase-js expects. The super-administrator right lives
// in the account row and is mirrored into user_metadata on the way out.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "db/sqlite/connection.hpp"

namespace korval::auth {

struct Account {
  std::string id;
  std::string email;
  std::string password_hash;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> email_confirmed_at;
  std::optional<std::string> confirmation_sent_at;
  std::optional<std::string> recovery_sent_at;
  std::optional<std::string> last_sign_in_at;
  nlohmann::json metadata = nlohmann::json::object();
  bool super_admin = false;
  bool active = true;
};

std::optional<Account> find_account_by_email(db::Connection& conn, const std::string& email);
std::optional<Account> find_account_by_id(db::Connection& conn, const std::string& id);

struct NewAccount {
  std::string email;
  std::string password_hash;
  nlohmann::json metadata = nlohmann::json::object();
  bool confirmed = false;
  bool super_admin = false;
};

// Creates the account and its profile (full name from the metadata, user name
// = the e-mail) in the caller's transaction.
Result<Account> insert_account(db::Connection& conn, const NewAccount& account);

// Sets one timestamp column (email_confirmed_at, confirmation_sent_at, ...) to now.
Status stamp_account(db::Connection& conn, const std::string& id, const char* column);
Status set_password_hash(db::Connection& conn, const std::string& id, const std::string& hash);
Status set_metadata(db::Connection& conn, const std::string& id, const nlohmann::json& metadata);
Status set_flag(db::Connection& conn, const std::string& id, const char* column, bool value);

// Makes the configured administrator address a super-administrator: now for
// an existing account, and from then on for any account read with it (one
// created later, or by another process such as `user create`).
void grant_configured_admin(db::Connection& conn, const std::string& admin_email);

nlohmann::json user_json(const Account& account);

bool plausible_email(const std::string& email);
std::string lower_case(std::string text);

}  // namespace korval::auth
