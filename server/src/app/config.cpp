/*
 * Builds the server Config from KORVAL_* environment variables and then from command-line
 * arguments, and holds the usage text. parse_config applies every set, non-empty variable first,
 * then reads an optional command word and the flags, so a flag overrides the variable for the same
 * setting. Both sources go through apply, which validates each value and throws
 * std::invalid_argument with a message meant for the user. to_number and split_list do the numeric
 * and list parsing. effective_public_url derives the browser-facing address when none was
 * configured.
 */
#include "app/config.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace korval::app {
namespace {

// Splits on commas, trims spaces and tabs, and drops empty items: " a, ,b," gives {"a","b"}, and
// an empty text gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An all-blank item is emptied here, and the next erase then starts at position 0, so it stays
    // empty and is skipped.
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty()) out.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The whole text must be a number within [min, max]. std::stoll skips leading blanks and counts
// them in used, so " 12" passes but "12 " or "12abc" does not. Overflow and non-numbers land in
// the same message.
long long to_number(const std::string& name, const std::string& value, long long min, long long max) {
  try {
    std::size_t used = 0;
    long long n = std::stoll(value, &used);
    if (used == value.size() && n >= min && n <= max) return n;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument(name + " must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max) + ", not \"" + value + "\"");
}

std::string lower(std::string s) {
  // The unsigned char parameter keeps std::tolower away from negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Applies one setting by its flag name (without dashes).
void apply(Config& c, const std::string& key, const std::string& value) {
  // Ranges are checked before the casts, so a port never wraps: 70000 is refused rather than
  // truncated to 16 bits. Any key not listed throws.
  if (key == "listen") c.listen = value;
  else if (key == "port") c.port = static_cast<std::uint16_t>(to_number("--port", value, 0, 65535));
  else if (key == "data") c.data_dir = value;
  else if (key == "cors-origins") c.cors_origins = split_list(value);
  else if (key == "log-level") {
    // Exact, case-sensitive match; "INFO" is refused.
    if (value != "error" && value != "warn" && value != "info" && value != "debug")
      throw std::invalid_argument("--log-level must be error, warn, info or debug");
    c.log_level = value;
  } else if (key == "admin-email") c.admin_email = lower(value);
  else if (key == "web-dir") c.web_dir = value;
  else if (key == "threads") c.threads = static_cast<int>(to_number("--threads", value, 0, 256));
  else if (key == "max-rows") c.max_rows = to_number("--max-rows", value, 1, 10000000);
  else if (key == "email") c.mint_email = lower(value);
  else if (key == "public-url") {
    c.public_url = value;
    while (!c.public_url.empty() && c.public_url.back() == '/') c.public_url.pop_back();
  } else if (key == "email-confirmation") {
    // Only the exact words on and off are accepted.
    if (value != "on" && value != "off") throw std::invalid_argument("--email-confirmation must be on or off");
    c.email_confirmation = value == "on";
  } else if (key == "access-token-ttl") c.access_token_ttl = to_number("--access-token-ttl", value, 60, 86400);
  else if (key == "refresh-reuse-seconds") c.refresh_reuse_seconds = to_number("--refresh-reuse-seconds", value, 0, 300);
  else if (key == "smtp-host") c.smtp_host = value;
  else if (key == "smtp-port") c.smtp_port = static_cast<std::uint16_t>(to_number("--smtp-port", value, 1, 65535));
  else if (key == "smtp-user") c.smtp_user = value;
  else if (key == "smtp-password") c.smtp_password = value;
  else if (key == "smtp-sender") c.smtp_sender = value;
  else if (key == "expires-in") c.mint_ttl = to_number("--expires-in", value, -86400, 31536000);
  else throw std::invalid_argument("unknown option --" + key + " (see --help)");
}

// Maps an environment variable to the flag key apply understands.
struct EnvSetting {
  const char* variable;
  const char* key;
};
// Not every key has a variable: email, expires-in and refresh-reuse-seconds come only from flags.
// KORVAL_SMTP_PASSWORD is the only way to set smtp-password.
constexpr EnvSetting kEnvironment[] = {
    {"KORVAL_LISTEN", "listen"},       {"KORVAL_PORT", "port"},
    {"KORVAL_DATA_DIR", "data"},       {"KORVAL_CORS_ORIGINS", "cors-origins"},
    {"KORVAL_LOG_LEVEL", "log-level"}, {"KORVAL_ADMIN_EMAIL", "admin-email"},
    {"KORVAL_WEB_DIR", "web-dir"},     {"KORVAL_THREADS", "threads"},
    {"KORVAL_MAX_ROWS", "max-rows"},   {"KORVAL_PUBLIC_URL", "public-url"},
    {"KORVAL_EMAIL_CONFIRMATION", "email-confirmation"},
    {"KORVAL_ACCESS_TOKEN_TTL", "access-token-ttl"},
    {"KORVAL_SMTP_HOST", "smtp-host"}, {"KORVAL_SMTP_PORT", "smtp-port"},
    {"KORVAL_SMTP_USER", "smtp-user"}, {"KORVAL_SMTP_PASSWORD", "smtp-password"},
    {"KORVAL_SMTP_SENDER", "smtp-sender"},
};

}  // namespace

std::string help_text() {
  return R"(korval-server: the Korval backend (tables, accounts, storage) on an embedded SQLite database.

Usage:
  korval-server [serve] [options]     run the server
  korval-server anon-key [options]    print the anonymous key of the data folder
  korval-server mint-token --email E [--expires-in S] [options]
                                      create the account E if needed and print an
                                      access token for it (tests, administration)
  korval-server user create --email E [--admin] [options]
                                      create a confirmed account; its password is
                                      read from standard input

Options (each also read from the environment variable shown):
  --listen ADDR         address to listen on            KORVAL_LISTEN      (127.0.0.1)
  --port N              TCP port, 0 picks a free one    KORVAL_PORT        (54321)
  --data DIR            data folder: database, secret   KORVAL_DATA_DIR    (./korval-data)
  --cors-origins LIST   comma-separated origins allowed KORVAL_CORS_ORIGINS
                        besides korval://app and the server's own; * allows any
  --log-level LEVEL     error, warn, info or debug      KORVAL_LOG_LEVEL   (info)
  --admin-email EMAIL   the super-administrator account KORVAL_ADMIN_EMAIL
  --web-dir DIR         built interface to serve at /   KORVAL_WEB_DIR
  --threads N           event loops, 0 = one per core   KORVAL_THREADS     (0)
  --max-rows N          most rows in one answer         KORVAL_MAX_ROWS    (100000)
  --public-url URL      address browsers use; links in  KORVAL_PUBLIC_URL  (http://LISTEN:PORT)
                        e-mails point at it
  --email-confirmation on|off  sign-ups wait for the    KORVAL_EMAIL_CONFIRMATION (off)
                        e-mailed link, or are confirmed at once
  --access-token-ttl S  access token lifetime (s)       KORVAL_ACCESS_TOKEN_TTL (3600)
  --refresh-reuse-seconds S  how long a replaced refresh token still works (10);
                        reused later, it ends its session
  --smtp-host HOST      send mail through this server   KORVAL_SMTP_HOST   (none: outbox only)
  --smtp-port N         its port (STARTTLS required)    KORVAL_SMTP_PORT   (587)
  --smtp-user NAME      SMTP account                    KORVAL_SMTP_USER
                        its password: only from the environment, KORVAL_SMTP_PASSWORD
  --smtp-sender ADDR    From: address                   KORVAL_SMTP_SENDER
  --help                this text

The data folder is created on first start. It holds korval.db (SQLite, WAL) and
jwt_secret (readable by its owner only), from which the anonymous key derives,
and outbox/, where every e-mail is written as an .eml file (and sent by SMTP
when --smtp-host is set).
)";
}

std::optional<Config> parse_config(int argc, char** argv) {
  Config c;
  for (const auto& [variable, key] : kEnvironment) {
    // A variable set to an empty string counts as unset.
    if (const char* value = std::getenv(variable); value && *value) apply(c, key, value);
  }
  int i = 1;
  // A first argument not starting with '-' is the command; otherwise the default serve stays.
  if (i < argc && argv[i][0] != '-') c.command = argv[i++];
  // "user" must be followed by "create" and becomes the single command user-create.
  if (c.command == "user") {
    if (i >= argc || std::string(argv[i]) != "create") throw std::invalid_argument("usage: korval-server user create --email E [--admin]");
    c.command = "user-create";
    ++i;
  }
  // Environment values are already applied, so a bad variable fails before an unknown command
  // does.
  if (c.command != "serve" && c.command != "anon-key" && c.command != "mint-token" && c.command != "user-create")
    throw std::invalid_argument("unknown command \"" + c.command + "\" (see --help)");
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Help prints and stops at once; arguments after it are not checked.
    if (arg == "--help" || arg == "-h") {
      std::cout << help_text();
      return std::nullopt;
    }
    // --admin is the only bare flag and is matched before the generic key/value parsing; it sets
    // mint_admin whatever the command.
    if (arg == "--admin") {
      c.mint_admin = true;
      continue;
    }
    // Both the spaced and the = forms are refused.
    if (arg == "--smtp-password" || arg.rfind("--smtp-password=", 0) == 0)
      throw std::invalid_argument("the SMTP password is read from KORVAL_SMTP_PASSWORD only, never from the command line");
    if (arg.rfind("--", 0) != 0) throw std::invalid_argument("unexpected argument \"" + arg + "\" (see --help)");
    std::string key = arg.substr(2), value;
    // Accepts --key=value or --key value. The next argument is taken even if it starts with
    // dashes, so "--port --admin" gives --port the text "--admin", which is then refused.
    if (auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      // A trailing flag with nothing after it.
      throw std::invalid_argument("option --" + key + " needs a value");
    }
    apply(c, key, value);
  }
  // The e-mail can only come from --email, since no variable feeds it.
  if ((c.command == "mint-token" || c.command == "user-create") && c.mint_email.empty())
    throw std::invalid_argument(c.command + " needs --email");
  return c;
}

std::string Config::effective_public_url(std::uint16_t bound_port) const {
  if (!public_url.empty()) return public_url;
  std::string host = listen == "0.0.0.0" || listen == "::" ? "127.0.0.1" : listen;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(bound_port);
}

}  // namespace korval::app
