// Server settings: command-line flags, each with a KORVAL_* environment
// variable behind it, and the defaults of a single-PC installation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korval::app {

struct Config {
  std::string command = "serve";          // serve | anon-key | mint-token
  std::string listen = "127.0.0.1";
  std::uint16_t port = 54321;
  std::string data_dir = "./korval-data";
  std::vector<std::string> cors_origins;  // besides korval://app and the server's own origin; "*" allows any
  std::string log_level = "info";         // error | warn | info | debug
  std::string admin_email;                // the super-administrator's address, lower case
  std::string web_dir;                    // built interface served at / (optional)
  int threads = 0;                        // event loops; 0 = one per core
  std::int64_t max_rows = 100000;         // rows per answer at most
  std::size_t max_body_bytes = 8 * 1024 * 1024;
  int cache_kib = 64 * 1024;              // SQLite page cache per connection
  std::string mint_email;                 // mint-token, user create: the account
  std::int64_t mint_ttl = 3600;
  bool mint_admin = false;                // user create --admin

  // Accounts and mail.
  std::string public_url;                 // how browsers reach this server; default http://<listen>:<port>
  bool email_confirmation = false;        // sign-ups wait for the e-mailed link (off: confirmed at once)
  std::int64_t access_token_ttl = 3600;
  std::int64_t refresh_reuse_seconds = 10;
  std::string smtp_host;                  // empty: mail goes to the outbox folder only
  std::uint16_t smtp_port = 587;
  std::string smtp_user;
  std::string smtp_password;              // from KORVAL_SMTP_PASSWORD; never logged
  std::string smtp_sender;

  // The address links in e-mails and the interface's settings point at.
  std::string effective_public_url(std::uint16_t bound_port) const;
};

// Parses argv over the environment. Throws std::invalid_argument with a
// message for bad input; returns nullopt after printing --help.
std::optional<Config> parse_config(int argc, char** argv);

std::string help_text();

}  // namespace korval::app
