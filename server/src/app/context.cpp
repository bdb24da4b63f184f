/*
 * Opens the data folder and assembles the ServerContext in a fixed order: start libsodium, create
 * the folder with owner-only access, then load or create the secret and open and migrate the
 * database. The schema cache is loaded from the migrated database, then the policies are parsed,
 * the configured administrator is granted and the mailer is set up. The public URL comes last.
 */
#include "app/context.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "auth/account_store.hpp"
#include "db/migrations.hpp"

namespace korval::app {
namespace {

namespace fs = std::filesystem;

// 32 random bytes, hex, in a file only its owner can read. Created once; the
// anonymous key and every token depend on it.
std::string load_or_create_secret(const fs::path& dir) {
  fs::path file = dir / "jwt_secret";
  if (fs::exists(file)) {
    std::ifstream in(file);
    std::string secret;
    std::getline(in, secret);
    // An existing secret is its file's first line; one shorter than 32 characters is refused, not
    // replaced.
    if (secret.size() < 32) throw std::runtime_error("the secret in " + file.string() + " is too short");
    return secret;
  }
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 64 hex digits plus the terminating NUL.
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  // The secret is written to a temporary file and narrowed to owner read/write before being
  // renamed into place, so the final name never holds a partial or widely readable secret.
  fs::path temporary = dir / "jwt_secret.tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << hex << "\n";
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  fs::rename(temporary, file);
  return hex;
}

}  // namespace

std::unique_ptr<ServerContext> open_context(const Config& config) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  fs::path dir(config.data_dir);
  fs::create_directories(dir);
  // Replaces any existing permissions on the folder with owner-only access on every start.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);

  auto ctx = std::make_unique<ServerContext>();
  ctx->config = config;
  ctx->jwt_secret = load_or_create_secret(dir);
  ctx->database = std::make_unique<db::Database>((dir / "korval.db").string(), config.cache_kib);
  ctx->database->migrate();
  ctx->schema = schema::SchemaCache::load(ctx->database->connection());
  ctx->policies = policy::PolicySet::from_json(nlohmann::json::parse(db::embedded_policies()));
  auth::grant_configured_admin(ctx->database->connection(), config.admin_email);
  ctx->mailer = std::make_unique<mail::Mailer>(ctx->config, (dir / "outbox").string());
  ctx->public_url = config.effective_public_url(config.port);
  return ctx;
}

}  // namespace korval::app
