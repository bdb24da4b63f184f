/*
 * Implements the auth endpoints that supabase-js calls. dispatch picks a handler by route and
 * method, and handle_auth_request turns its Result into a response, rendering errors through
 * auth_error_response and exceptions as a 500. Handlers read a JSON object body and identify
 * callers from a Bearer token checked by verify_jwt and the sessions table. Writes go through a
 * transaction on the shared connection that is committed by commit_and only on the success path.
 * Sign-up and recovery store hashed single-use link tokens and mail their link, and verify
 * consumes a token and starts a session. Failed password sign-ins are counted per address and per
 * peer to impose waits.
 */
#include "auth/auth_handler.hpp"

#include "auth/account_store.hpp"
#include "auth/auth_error.hpp"
#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "auth/sessions.hpp"
#include "common/json_body.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"
#include "db/database.hpp"
#include "observe/log.hpp"
#include "rest/api_request.hpp"

namespace korval::auth {
namespace {

using nlohmann::json;

// Link lifetimes are in seconds: one day for sign-up links and one hour for recovery links.
// Recovery mails go out at most once per 60 seconds per account.
constexpr std::int64_t kSignupLinkSeconds = 24 * 3600;
constexpr std::int64_t kRecoveryLinkSeconds = 3600;
constexpr std::int64_t kRecoveryMailInterval = 60;

// now_micros counts microseconds, and integer division gives whole seconds, the unit used for link
// expiry and JWT checks.
std::int64_t now_seconds() { return now_micros() / 1000000; }

http::Response json_ok(const json& body, int status = 200) {
  auto response = http::json_response(status, body.dump());
  response.set("X-Supabase-Api-Version", "2024-01-01");
  return response;
}

std::string query_value(const http::Request& request, const std::string& key) {
  // The first matching key wins. A missing key gives an empty string, which callers treat as
  // absent.
  for (const auto& [k, v] : rest::decode_query_string(request.query))
    if (k == key) return v;
  return {};
}

Result<json> body_object(const http::Request& request) {
  // An empty body counts as an empty object, so field lookups simply come back empty.
  if (request.body.empty()) return json::object();
  auto parsed = parse_json_body(request.body);
  if (!parsed || !parsed->is_object()) return auth_error(400, "bad_json", "Could not parse request body as JSON");
  return std::move(*parsed);
}

std::string text_field(const json& body, const char* key) {
  // A non-string value such as a number or null reads as empty, the same as a missing key.
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

ApiError weak_password() {
  ApiError e = auth_error(422, "weak_password", "Password should be at least 6 characters.");
  // details holds the weak_password object that auth_error_response copies into the response body.
  e.details = {{"weak_password", {{"message", e.message}, {"reasons", {"length"}}}}};
  return e;
}

Status check_password_strength(const std::string& password) {
  // Counted in characters, not bytes, so "éééééé" is six.
  std::size_t characters = 0;
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) is counted. "é" is C3 A9, so only
  // C3 counts and six of them count as six.
  for (unsigned char c : password) characters += (c & 0xC0) != 0x80;
  if (characters < kMinPasswordLength) return weak_password();
  return ok_status();
}

// The caller's account, from a user access token whose session is still open.
struct Caller {
  Account account;
  std::string session_id;
};

Result<Caller> caller_from_token(const http::Request& request, const app::ServerContext& ctx, bool require_live_session) {
  std::string header = request.header("authorization");
  // The header needs "Bearer " followed by at least one character of token.
  if (header.size() < 8 || header.compare(0, 7, "Bearer ") != 0)
    return auth_error(401, "no_authorization", "This endpoint requires a valid Bearer token");
  auto claims = verify_jwt(header.substr(7), ctx.jwt_secret, now_seconds());
  if (!claims.ok()) return auth_error(403, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + claims.error().message);
  // Only tokens whose role claim is authenticated pass, and any other role is refused.
  if (claims->value("role", "") != "authenticated") return auth_error(403, "bad_jwt", "invalid JWT: not a user token");
  auto& conn = ctx.database->connection();
  auto account = find_account_by_id(conn, normalize_uuid(claims->value("sub", "")));
  if (!account) return auth_error(403, "user_not_found", "User from sub claim in JWT does not exist");
  std::string session_id = claims->value("session_id", "");
  // get_user and update_user demand an open session. logout and the admin check accept a token
  // whose session has ended.
  if (require_live_session && !session_is_live(conn, session_id))
    return auth_error(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  if (!account->active) return auth_error(403, "user_banned", "User is banned");
  return Caller{*account, session_id};
}

// A sign-up whose bearer is a super-administrator's token is a registration
// made by the administrator.
bool is_admin_registration(const http::Request& request, const app::ServerContext& ctx) {
  // Any failure to identify the caller just means the sign-up is not an admin registration. No
  // error reaches the sign-up.
  auto caller = caller_from_token(request, ctx, false);
  return caller.ok() && caller->account.super_admin;
}

// redirect_to is honoured only for the server's own address and the desktop
// origin; anything else falls back to the server's address.
std::string safe_redirect(const std::string& requested, const app::ServerContext& ctx) {
  auto within = [&](const std::string& base) {
    return requested == base || requested.rfind(base + "/", 0) == 0 || requested.rfind(base + "?", 0) == 0 ||
           requested.rfind(base + "#", 0) == 0;
  };
  if (!requested.empty() && (within(ctx.public_url) || within("korval://app"))) return requested;
  return ctx.public_url + "/";
}

std::string form_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Unreserved characters pass through, a space becomes '+', and every other byte becomes %XX in
    // upper-case hex. "a b/c" becomes "a+b%2Fc".
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Writes a single-use link token for the account and e-mails its link.
Status send_link(const app::ServerContext& ctx, db::Connection& conn, const Account& account, const std::string& type,
                 const std::string& redirect) {
  // Only the SHA-256 hex of the token is stored. The raw token goes only into the mailed link.
  std::string token = random_token(24);
  // Every type other than recovery gets the sign-up lifetime.
  std::int64_t lifetime = type == "recovery" ? kRecoveryLinkSeconds : kSignupLinkSeconds;
  db::SqlFragment q;
  q.append("INSERT INTO auth_link_tokens (token_hash, user_id, type, expires_at) VALUES (").bind(sha256_hex(token))
      .append(", ").bind(account.id).append(", ").bind(type).append(", ").bind(now_seconds() + lifetime).append(")");
  db::SqliteFailure failure;
  if (!db::execute(conn, q, failure)) return db::sqlite_error_to_api(failure);
  // This stamps recovery_sent_at or confirmation_sent_at. recover reads the former to space out
  // its mails.
  KORVAL_TRY(stamp_account(conn, account.id, type == "recovery" ? "recovery_sent_at" : "confirmation_sent_at"));

  std::string link = ctx.public_url + "/auth/v1/verify?token=" + token + "&type=" + type +
                     "&redirect_to=" + form_encode(safe_redirect(redirect, ctx));
  mail::Message message;
  message.to = account.email;
  if (type == "recovery") {
    message.subject = "Réinitialisation de votre mot de passe Korval";
    message.text = "Bonjour,\n\nPour choisir un nouveau mot de passe, ouvrez ce lien (valable une heure) :\n" + link +
                   "\n\nSi vous n'avez rien demandé, ignorez ce message : votre mot de passe reste inchangé.\n";
  } else {
    message.subject = "Confirmez votre adresse e-mail Korval";
    message.text = "Bonjour,\n\nPour confirmer votre compte Korval, ouvrez ce lien :\n" + link +
                   "\n\nSi vous n'avez pas créé de compte, ignorez ce message.\n";
  }
  // The message is handed to the mailer before the caller commits the token row.
  ctx.mailer->send(message);
  return ok_status();
}

Result<http::Response> commit_and(db::Transaction& transaction, http::Response response) {
  db::SqliteFailure failure;
  // A commit failure replaces the prepared response with the database error.
  if (!transaction.commit(failure)) return db::sqlite_error_to_api(failure);
  return response;
}

// ---- endpoints -----------------------------------------------------------

Result<http::Response> signup(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  std::string email = lower_case(text_field(body, "email"));
  std::string password = text_field(body, "password");
  if (email.empty()) return auth_error(400, "validation_failed", "Signup requires a valid password");
  if (!plausible_email(email)) return auth_error(400, "email_address_invalid", "Unable to validate email address: invalid format");
  KORVAL_TRY(check_password_strength(password));

  // A Bearer token on sign-up is optional. Only a super-administrator's token changes the
  // behaviour below.
  bool by_admin = is_admin_registration(request, ctx);
  json metadata = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
  // Only an administrator's sign-up can ask for the right, through data.is_super_admin, and only
  // with the JSON value true.
  bool make_admin = by_admin && metadata.value("is_super_admin", false) == true;
  // The right is the server's record; the metadata copy is written on the way out.
  metadata.erase("is_super_admin");
  // An address equal to the configured admin_email gets the right no matter who registers it.
  if (!ctx.config.admin_email.empty() && email == ctx.config.admin_email) make_admin = true;

  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  if (auto existing = find_account_by_email(conn, email)) {
    // Without e-mail confirmation, or for an administrator's registration, a duplicate address is
    // reported outright.
    if (!ctx.config.email_confirmation || by_admin) return auth_error(422, "user_already_exists", "User already registered");
    if (existing->email_confirmed_at) {
      // Same answer as a new sign-up, so the form does not tell who has an account.
      Account decoy = *existing;
      // The decoy gets a fresh id, the submitted metadata and no right, and nothing is written or
      // committed for it.
      decoy.id = new_uuid();
      decoy.metadata = metadata;
      decoy.super_admin = false;
      json user = user_json(decoy);
      user["identities"] = json::array();
      return json_ok(user);
    }
    // An existing unconfirmed account gets a new sign-up link instead of a second row.
    KORVAL_TRY(send_link(ctx, conn, *existing, "signup", query_value(request, "redirect_to")));
    auto refreshed = find_account_by_id(conn, existing->id);
    return commit_and(transaction, json_ok(user_json(*refreshed)));
  }

  // confirmed is true only when the server does not require confirmation, and only the hash of the
  // password is stored.
  NewAccount fresh{email, hash_password(password), metadata, !ctx.config.email_confirmation, make_admin};
  KORVAL_TRY_ASSIGN(account, insert_account(conn, fresh));
  if (ctx.config.email_confirmation) {
    KORVAL_TRY(send_link(ctx, conn, account, "signup", query_value(request, "redirect_to")));
    // The account is read again to pick up the confirmation_sent_at that send_link stamped.
    account = *find_account_by_id(conn, account.id);
  }
  observe::log(observe::Level::info, std::string("account created") + (by_admin ? " by an administrator" : ""));
  // An administrator's registration signs nobody in; nor does an unconfirmed one.
  if (by_admin || ctx.config.email_confirmation) return commit_and(transaction, json_ok(user_json(account)));
  // Direct sign-in: stamp the last sign-in, read the account again, then start the session inside
  // the same transaction.
  KORVAL_TRY(stamp_account(conn, account.id, "last_sign_in_at"));
  account = *find_account_by_id(conn, account.id);
  KORVAL_TRY_ASSIGN(tokens, start_session(ctx, conn, account));
  return commit_and(transaction, json_ok(session_json(tokens, account)));
}

ApiError too_many_attempts(std::int64_t wait) {
  ApiError e = auth_error(429, "over_request_rate_limit",
                          "Too many failed sign-in attempts. Try again in " + std::to_string(wait) + " seconds.");
  // auth_error_response keeps retry_after out of the JSON body, and handle_auth_request turns it
  // into the Retry-After header.
  e.details = {{"retry_after", wait}};
  return e;
}

Result<http::Response> password_grant(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  std::string email = lower_case(text_field(body, "email"));
  std::string password = text_field(body, "password");
  if (email.empty()) return auth_error(400, "validation_failed", "missing email or phone");
  std::string email_key = "email:" + email, address_key = "address:" + request.peer;
  // Two counters are kept, one per lowercased address and one per peer, and the longer of their
  // waits applies.
  std::int64_t wait = std::max(ctx.email_attempts->wait_seconds(email_key), ctx.address_attempts->wait_seconds(address_key));
  if (wait > 0) return too_many_attempts(wait);

  auto& conn = ctx.database->connection();
  auto account = find_account_by_email(conn, email);
  // An unknown address costs a hash too, so timing does not tell who has an account.
  static const std::string decoy_hash = hash_password("korval-decoy-password");
  // verify_password runs even for an unknown address, against a decoy hash built once on first
  // use. The trailing && account then makes the match false whatever the password.
  bool matches = verify_password(account ? account->password_hash : decoy_hash, password) && account;
  if (!matches) {
    ctx.email_attempts->record_failure(email_key);
    ctx.address_attempts->record_failure(address_key);
    return auth_error(400, "invalid_credentials", "Invalid login credentials");
  }
  // Only the address counter is told of the success; the peer counter is not.
  ctx.email_attempts->record_success(email_key);
  // These checks come after the password check, so these errors are reached only with the right
  // password.
  if (!account->email_confirmed_at) return auth_error(400, "email_not_confirmed", "Email not confirmed");
  if (!account->active) return auth_error(400, "user_banned", "User is banned");

  db::Transaction transaction(conn, true);
  KORVAL_TRY(stamp_account(conn, account->id, "last_sign_in_at"));
  Account current = *find_account_by_id(conn, account->id);
  KORVAL_TRY_ASSIGN(tokens, start_session(ctx, conn, current));
  return commit_and(transaction, json_ok(session_json(tokens, current)));
}

Result<http::Response> refresh_grant(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  std::string token = text_field(body, "refresh_token");
  if (token.empty()) return auth_error(400, "validation_failed", "refresh_token required");
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  Account account;
  auto tokens = refresh_session(ctx, conn, token, account);
  if (!tokens.ok()) {
    // A reused token ends its session: keep that even though the answer is an error.
    db::SqliteFailure failure;
    // Only this error code commits, which keeps the session-ending write made by refresh_session.
    // Any other failure returns without a commit.
    if (tokens.error().code == "refresh_token_already_used") transaction.commit(failure);
    return tokens.error();
  }
  return commit_and(transaction, json_ok(session_json(tokens.value(), account)));
}

Result<http::Response> logout(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(caller, caller_from_token(request, ctx, false));
  std::string scope_name = query_value(request, "scope");
  // Anything other than local or others, including a missing scope, falls back to
  // LogoutScope::global.
  LogoutScope scope = scope_name == "local" ? LogoutScope::local : scope_name == "others" ? LogoutScope::others : LogoutScope::global;
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  KORVAL_TRY(end_sessions(conn, caller.account.id, caller.session_id, scope));
  http::Response response;
  response.status = 204;
  return commit_and(transaction, response);
}

Result<http::Response> get_user(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(caller, caller_from_token(request, ctx, true));
  return json_ok(user_json(caller.account));
}

Result<http::Response> update_user(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(caller, caller_from_token(request, ctx, true));
  KORVAL_TRY_ASSIGN(body, body_object(request));
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  // A different address is refused. The same address in any letter case passes and changes
  // nothing.
  if (body.contains("email") && body["email"].is_string() && lower_case(body["email"]) != caller.account.email)
    return auth_error(422, "email_change_not_supported", "Changing the e-mail address of an account is not supported");
  if (body.contains("password") && body["password"].is_string()) {
    std::string password = body["password"];
    KORVAL_TRY(check_password_strength(password));
    // A new password that matches the current hash is refused, after the strength check has
    // passed.
    if (verify_password(caller.account.password_hash, password))
      return auth_error(422, "same_password", "New password should be different from the old password.");
    KORVAL_TRY(set_password_hash(conn, caller.account.id, hash_password(password)));
  }
  if (body.contains("data") && body["data"].is_object()) {
    json metadata = caller.account.metadata;
    for (const auto& [key, value] : body["data"].items()) {
      if (key == "is_super_admin") continue;  // only an administrator changes the right, through its own call
      // A null value deletes the key and other values overwrite it. Keys absent from data keep
      // their stored values.
      if (value.is_null()) metadata.erase(key);
      else metadata[key] = value;
    }
    KORVAL_TRY(set_metadata(conn, caller.account.id, metadata));
  }
  Account updated = *find_account_by_id(conn, caller.account.id);
  return commit_and(transaction, json_ok(user_json(updated)));
}

Result<http::Response> recover(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  std::string email = lower_case(text_field(body, "email"));
  if (email.empty()) return auth_error(400, "validation_failed", "Password recovery requires an email");
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  auto account = find_account_by_email(conn, email);
  // The answer is the same whether the address has an account or not; and
  // one message a minute at most per account.
  bool recently = account && account->recovery_sent_at &&
                  parse_timestamp(*account->recovery_sent_at).value_or(0) / 1000000 > now_seconds() - kRecoveryMailInterval;
  // Inactive accounts get no mail but receive the same empty answer.
  if (account && account->active && !recently)
    KORVAL_TRY(send_link(ctx, conn, *account, "recovery", query_value(request, "redirect_to")));
  return commit_and(transaction, json_ok(json::object()));
}

// Uses a link token once; the account it belongs to.
Result<Account> consume_link(db::Connection& conn, const std::string& token, const std::string& type) {
  // email and invite links are looked up as signup tokens. Any other type, such as recovery,
  // matches under its own name.
  std::string kind = type == "email" || type == "invite" ? "signup" : type;
  db::SqlFragment q;
  // The token is marked used only if it is unused, unexpired, of the right type and matches the
  // hash, and RETURNING yields the user only then. A second use or a wrong type therefore finds no
  // row.
  q.append("UPDATE auth_link_tokens SET used_at = ").bind(now_seconds()).append(" WHERE used_at IS NULL AND expires_at > ")
      .bind(now_seconds()).append(" AND type = ").bind(kind).append(" AND token_hash = ").bind(sha256_hex(token))
      .append(" RETURNING user_id");
  std::vector<std::string> users;
  db::SqliteFailure failure;
  if (!db::query_texts(conn, q, users, failure)) return db::sqlite_error_to_api(failure);
  auto account = users.empty() ? std::nullopt : find_account_by_id(conn, users.front());
  if (!account) return auth_error(403, "otp_expired", "Token has expired or is invalid");
  if (!account->active) return auth_error(403, "user_banned", "User is banned");
  // Consuming any link, a recovery link included, confirms an unconfirmed address.
  if (!account->email_confirmed_at) KORVAL_TRY(stamp_account(conn, account->id, "email_confirmed_at"));
  KORVAL_TRY(stamp_account(conn, account->id, "last_sign_in_at"));
  return *find_account_by_id(conn, account->id);
}

Result<http::Response> verify_post(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  std::string token = text_field(body, "token_hash");
  // token_hash is read first and token is the fallback. consume_link hashes either value before
  // the lookup.
  if (token.empty()) token = text_field(body, "token");
  std::string type = text_field(body, "type");
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  KORVAL_TRY_ASSIGN(account, consume_link(conn, token, type));
  KORVAL_TRY_ASSIGN(tokens, start_session(ctx, conn, account));
  return commit_and(transaction, json_ok(session_json(tokens, account)));
}

http::Response redirect(const std::string& location) {
  http::Response response;
  response.status = 303;
  response.set("Location", location);
  response.set("Cache-Control", "no-store");
  return response;
}

// The e-mail link: back to the page with the session (or the error) in the fragment.
http::Response verify_get(const http::Request& request, const app::ServerContext& ctx) {
  std::string type = query_value(request, "type");
  std::string target = safe_redirect(query_value(request, "redirect_to"), ctx);
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  auto account = consume_link(conn, query_value(request, "token"), type);
  // A failed consume is carried into tokens, so a single check below covers both failures.
  Result<IssuedTokens> tokens = account.ok() ? start_session(ctx, conn, account.value()) : Result<IssuedTokens>(account.error());
  db::SqliteFailure failure;
  // Any failure, a commit failure included, redirects with the same otp_expired fragment.
  if (!tokens.ok() || !transaction.commit(failure)) {
    return redirect(target + "#error=access_denied&error_code=otp_expired&error_description=" +
                    form_encode("Email link is invalid or has expired") + "&sb=");
  }
  const auto& t = tokens.value();
  // The session travels in the URL fragment, which browsers do not send to the target server. type
  // is recovery only for recovery links and signup otherwise.
  return redirect(target + "#access_token=" + t.access_token + "&expires_at=" + std::to_string(t.expires_at) +
                  "&expires_in=" + std::to_string(t.expires_in) + "&refresh_token=" + t.refresh_token +
                  "&sb=&token_type=bearer&type=" + form_encode(type == "recovery" ? "recovery" : "signup"));
}

Result<http::Response> resend(const http::Request& request, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(body, body_object(request));
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  // The address is lowercased inside find_account_by_email. Unknown, already confirmed or
  // no-confirmation cases all get the same empty object.
  auto account = find_account_by_email(conn, text_field(body, "email"));
  if (account && !account->email_confirmed_at && ctx.config.email_confirmation)
    KORVAL_TRY(send_link(ctx, conn, *account, "signup", query_value(request, "redirect_to")));
  return commit_and(transaction, json_ok(json::object()));
}

http::Response settings(const app::ServerContext& ctx) {
  // mailer_autoconfirm is the inverse of the email_confirmation setting.
  return json_ok({{"external", {{"email", true}, {"phone", false}}},
                  {"disable_signup", false},
                  {"mailer_autoconfirm", !ctx.config.email_confirmation},
                  {"phone_autoconfirm", false},
                  {"sms_provider", ""},
                  {"saml_enabled", false}});
}

Result<http::Response> dispatch(const http::Request& request, const std::string& route, const app::ServerContext& ctx) {
  const std::string& m = request.method;
  if (route == "/signup" && m == "POST") return signup(request, ctx);
  if (route == "/token" && m == "POST") {
    std::string grant = query_value(request, "grant_type");
    if (grant == "password") return password_grant(request, ctx);
    if (grant == "refresh_token") return refresh_grant(request, ctx);
    // Unknown or missing grant types get invalid_credentials.
    return auth_error(400, "invalid_credentials", "unsupported_grant_type");
  }
  if (route == "/logout" && m == "POST") return logout(request, ctx);
  if (route == "/user" && (m == "GET" || m == "HEAD")) return get_user(request, ctx);
  if (route == "/user" && m == "PUT") return update_user(request, ctx);
  if (route == "/recover" && m == "POST") return recover(request, ctx);
  if (route == "/verify" && m == "GET") return verify_get(request, ctx);
  if (route == "/verify" && m == "POST") return verify_post(request, ctx);
  if (route == "/resend" && m == "POST") return resend(request, ctx);
  if (route == "/settings" && m == "GET") return settings(ctx);
  if (route == "/health" && m == "GET") return json_ok({{"name", "korval-auth"}});
  return auth_error(404, "not_found", "Not found");
}

}  // namespace

http::Response handle_auth_request(const http::Request& request, const std::string& route, const app::ServerContext& ctx) {
  // An exception from any handler is logged and becomes a 500 with a generic message.
  try {
    auto result = dispatch(request, route, ctx);
    if (result.ok()) return std::move(result).value();
    auto response = auth_error_response(result.error());
    // Retry-After is details.retry_after dumped as JSON, or 1 if it is missing. A wait of 42 gives
    // "42".
    if (result.error().status == 429) response.set("Retry-After", result.error().details.value("retry_after", json(1)).dump());
    return response;
  } catch (const std::exception& e) {
    observe::log(observe::Level::error, std::string("auth: ") + e.what());
    return auth_error_response(auth_error(500, "unexpected_failure", "Unexpected failure"));
  }
}

}  // namespace korval::auth
