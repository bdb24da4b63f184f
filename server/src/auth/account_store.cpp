/*
 * Maps auth_users rows to Account values and writes single columns back, with every value bound
 * into SqlFragment. Lookups go through find, which selects one row as a JSON object with fixed
 * keys and turns NULL timestamps into empty optionals. find sets super_admin from the row flag or
 * from the address remembered by grant_configured_admin, so that call must run first for the
 * configured address to count. Writers stamp updated_at with the same time and turn SQLite
 * failures into API errors. user_json renders an Account as the user object supabase-js reads.
 */
#include "auth/account_store.hpp"

#include <algorithm>

#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::auth {
namespace {

using nlohmann::json;

// The text ends in WHERE, so find only appends a column name and a bound value. coalesce keeps
// password_hash and updated_at non-null, so they can be read as plain strings.
constexpr const char* kAccountColumns =
    "SELECT json_object('id', id, 'email', email, 'password_hash', coalesce(encrypted_password, ''), "
    "'created_at', created_at, 'updated_at', coalesce(updated_at, created_at), "
    "'email_confirmed_at', email_confirmed_at, 'confirmation_sent_at', confirmation_sent_at, "
    "'recovery_sent_at', recovery_sent_at, 'last_sign_in_at', last_sign_in_at, "
    "'metadata', json(user_metadata), 'super_admin', is_super_admin, 'active', is_active) FROM auth_users WHERE ";

// Set once at start from the server's settings.
std::string& configured_admin_email() {
  // This is empty until grant_configured_admin sets it. While it is empty, no account gains the
  // right by its address.
  static std::string email;
  return email;
}

std::optional<std::string> optional_text(const json& row, const char* key) {
  // A missing key and a JSON null both give nullopt, and json_object writes SQL NULL columns as
  // null.
  if (!row.contains(key) || row[key].is_null()) return std::nullopt;
  return row[key].get<std::string>();
}

std::optional<Account> find(db::Connection& conn, const char* column, const std::string& value) {
  db::SqlFragment q;
  // column is pasted into the SQL text while value is bound. The shown callers pass only the
  // literals "email" and "id". Only the first returned row is used.
  q.append(std::string(kAccountColumns) + column + " = ").bind(value);
  std::vector<json> rows;
  db::SqliteFailure failure;
  // A query failure and no matching row both give nullopt, so callers cannot tell them apart.
  if (!db::query_json(conn, q, rows, failure) || rows.empty()) return std::nullopt;
  const auto& row = rows.front();
  Account a;
  a.id = row["id"];
  a.email = row["email"];
  a.password_hash = row["password_hash"];
  a.created_at = row["created_at"];
  a.updated_at = row["updated_at"];
  a.email_confirmed_at = optional_text(row, "email_confirmed_at");
  a.confirmation_sent_at = optional_text(row, "confirmation_sent_at");
  a.recovery_sent_at = optional_text(row, "recovery_sent_at");
  a.last_sign_in_at = optional_text(row, "last_sign_in_at");
  // Stored metadata that is not an object, such as null, an array or text, becomes an empty
  // object.
  a.metadata = row["metadata"].is_object() ? row["metadata"] : json::object();
  // The flags come back as integers, and any nonzero value counts as true. The remembered admin
  // address grants the right at read time even when is_super_admin is 0.
  a.super_admin = row["super_admin"].get<int>() != 0 ||
                  (!configured_admin_email().empty() && a.email == configured_admin_email());
  a.active = row["active"].get<int>() != 0;
  return a;
}

Status run(db::Connection& conn, const db::SqlFragment& q) {
  db::SqliteFailure failure;
  if (!db::execute(conn, q, failure)) return db::sqlite_error_to_api(failure);
  return ok_status();
}

// "2024-05-01T10:20:30.123000+00:00" → "2024-05-01T10:20:30.123Z", as GoTrue writes times.
std::string rfc3339(const std::string& stored) {
  // Only a +00:00 suffix is rewritten to Z. A time with any other offset, or none, is returned
  // unchanged.
  auto plus = stored.rfind("+00:00");
  return plus == std::string::npos ? stored : stored.substr(0, plus) + "Z";
}

}  // namespace

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool plausible_email(const std::string& email) {
  auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at != email.rfind('@') || email.size() > 254) return false;
  auto dot = email.find('.', at);
  if (dot == std::string::npos || dot == at + 1 || dot == email.size() - 1) return false;
  return std::none_of(email.begin(), email.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

std::optional<Account> find_account_by_email(db::Connection& conn, const std::string& email) {
  // The address is lowercased because insert_account stores addresses lowercased.
  return find(conn, "email", lower_case(email));
}

std::optional<Account> find_account_by_id(db::Connection& conn, const std::string& id) { return find(conn, "id", id); }

Result<Account> insert_account(db::Connection& conn, const NewAccount& account) {
  std::string id = new_uuid();
  std::string now = now_timestamp();
  db::SqlFragment user;
  user.append("INSERT INTO auth_users (id, email, encrypted_password, user_metadata, is_super_admin, email_confirmed_at, "
              "created_at, updated_at) VALUES (")
      .bind(id).append(", ").bind(lower_case(account.email)).append(", ").bind(account.password_hash).append(", ")
      .bind(account.metadata.dump()).append(", ").bind(std::int64_t{account.super_admin ? 1 : 0}).append(", ");
  // Only a pre-confirmed account gets the creation time as email_confirmed_at. Otherwise SQL NULL
  // is bound, which find reads back as nullopt.
  if (account.confirmed) user.bind(now); else user.bind(db::SqlValue{});
  user.append(", ").bind(now).append(", ").bind(now).append(")");
  // A failed user insert returns before the profile insert. Undoing a user row whose profile
  // insert then fails is left to the caller's transaction.
  KORVAL_TRY(run(conn, user));

  // full_name is used only when it is a string. A missing or non-string value gives an empty name.
  std::string full_name = account.metadata.contains("full_name") && account.metadata["full_name"].is_string()
                              ? account.metadata["full_name"].get<std::string>()
                              : "";
  db::SqlFragment profile;
  profile.append("INSERT INTO profiles (id, full_name, username) VALUES (").bind(id).append(", ").bind(full_name)
      .append(", ").bind(lower_case(account.email)).append(")");
  KORVAL_TRY(run(conn, profile));
  // Reading the row back returns the stored timestamps and the super_admin computed by find, not
  // just the input values.
  auto created = find_account_by_id(conn, id);
  if (!created) return errors::internal("the new account could not be read back");
  return *created;
}

Status stamp_account(db::Connection& conn, const std::string& id, const char* column) {
  std::string now = now_timestamp();
  db::SqlFragment q;
  // column is pasted into the SQL, so it must be a fixed column name. The column and updated_at
  // get the same timestamp.
  q.append(std::string("UPDATE auth_users SET ") + column + " = ").bind(now).append(", updated_at = ").bind(now)
      .append(" WHERE id = ").bind(id);
  return run(conn, q);
}

Status set_password_hash(db::Connection& conn, const std::string& id, const std::string& hash) {
  db::SqlFragment q;
  q.append("UPDATE auth_users SET encrypted_password = ").bind(hash).append(", updated_at = ").bind(now_timestamp())
      .append(" WHERE id = ").bind(id);
  return run(conn, q);
}

Status set_metadata(db::Connection& conn, const std::string& id, const nlohmann::json& metadata) {
  db::SqlFragment q;
  // The whole user_metadata is replaced with the serialized object. Merging keys is the caller's
  // job.
  q.append("UPDATE auth_users SET user_metadata = ").bind(metadata.dump()).append(", updated_at = ")
      .bind(now_timestamp()).append(" WHERE id = ").bind(id);
  return run(conn, q);
}

Status set_flag(db::Connection& conn, const std::string& id, const char* column, bool value) {
  db::SqlFragment q;
  // The flag is stored as 1 or 0, which is how find reads is_super_admin and is_active.
  q.append(std::string("UPDATE auth_users SET ") + column + " = ").bind(std::int64_t{value ? 1 : 0})
      .append(", updated_at = ").bind(now_timestamp()).append(" WHERE id = ").bind(id);
  return run(conn, q);
}

void grant_configured_admin(db::Connection& conn, const std::string& admin_email) {
  if (admin_email.empty()) return;
  configured_admin_email() = lower_case(admin_email);
  db::SqlFragment q;
  // An existing row is promoted now. The execute result is not looked at, and later reads still
  // grant the right through the remembered address.
  q.append("UPDATE auth_users SET is_super_admin = 1 WHERE email = ").bind(lower_case(admin_email));
  db::SqliteFailure failure;
  db::execute(conn, q, failure);
}

nlohmann::json user_json(const Account& a) {
  json metadata = a.metadata;
  // The right is written only into the outgoing copy of the metadata, replacing any is_super_admin
  // key stored there.
  metadata["is_super_admin"] = a.super_admin;
  json identity_data = {{"sub", a.id}, {"email", a.email}, {"email_verified", a.email_confirmed_at.has_value()},
                        {"phone_verified", false}};
  json user = {
      {"id", a.id},
      {"aud", "authenticated"},
      {"role", "authenticated"},
      {"email", a.email},
      {"phone", ""},
      {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
      {"user_metadata", metadata},
      {"identities",
       {{{"identity_id", a.id}, {"id", a.id}, {"user_id", a.id}, {"provider", "email"}, {"identity_data", identity_data},
         {"email", a.email}, {"created_at", rfc3339(a.created_at)}, {"updated_at", rfc3339(a.updated_at)}}}},
      {"created_at", rfc3339(a.created_at)},
      {"updated_at", rfc3339(a.updated_at)},
      {"is_anonymous", false},
  };
  // Optional timestamps appear only when set. Absent ones are left out of the object rather than
  // written as null.
  if (a.email_confirmed_at) {
    user["email_confirmed_at"] = rfc3339(*a.email_confirmed_at);
    user["confirmed_at"] = rfc3339(*a.email_confirmed_at);
  }
  if (a.confirmation_sent_at) user["confirmation_sent_at"] = rfc3339(*a.confirmation_sent_at);
  if (a.recovery_sent_at) user["recovery_sent_at"] = rfc3339(*a.recovery_sent_at);
  if (a.last_sign_in_at) user["last_sign_in_at"] = rfc3339(*a.last_sign_in_at);
  return user;
}

}  // namespace korval::auth
