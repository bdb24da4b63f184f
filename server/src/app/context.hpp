// What every handler may use: the settings, the database, the schema snapshot,
// the policies and the JWT secret. Built once at start, then only read.
#pragma once

#include <memory>
#include <string>

#include "app/config.hpp"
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
  std::unique_ptr<db::CountCache> counts = std::make_unique<db::CountCache>();
};

// Opens (creating on first start) the data folder: secret, database,
// migrations, schema cache, policies.
std::unique_ptr<ServerContext> open_context(const Config& config);

}  // namespace korval::app
