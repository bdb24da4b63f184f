// What every handler may use: the settings, the database, the schema snapshot,
// the policies and the JWT secret. Built once at start, then only read.
#pragma once

#include <memory>
#include <string>

#include "app/config.hpp"
#include "auth/rate_limiter.hpp"
#include "mail/mailer.hpp"
#include "db/count_cache.hpp"
#include "db/database.hpp"
#include "policy/policy.hpp"
#include "schema/schema_cache.hpp"

namespace korval::app {

struct ServerContext {
  Config config;
  std::unique_ptr<db::Database> database;
  std::shared_ptr<const schema::SchemaCache> schema;
  policy::PolicySet policies;
  std::string jwt_secret;
  std::string public_url;   // set once the listening port is known
  std::unique_ptr<db::CountCache> counts = std::make_unique<db::CountCache>();
  std::unique_ptr<mail::Mailer> mailer;
  // Failed sign-ins: 5 free per e-mail then 30 s doubling up to 15 min;
  // 20 free per client address (a shop's till may share one) likewise.
  std::unique_ptr<auth::RateLimiter> email_attempts = std::make_unique<auth::RateLimiter>(
      5, std::chrono::seconds(30), std::chrono::seconds(900));
  std::unique_ptr<auth::RateLimiter> address_attempts = std::make_unique<auth::RateLimiter>(
      20, std::chrono::seconds(30), std::chrono::seconds(900));
};

// Opens (creating on first start) the data folder: secret, database,
// migrations, schema cache, policies.
std::unique_ptr<ServerContext> open_context(const Config& config);

}  // namespace korval::app
