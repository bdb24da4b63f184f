// The migrations compiled into the server from server/schema/migrations, in
// version order, and the access policies from server/schema/policies.json.
#pragma once

#include <string_view>
#include <vector>

namespace korval::db {

struct Migration {
  std::string_view version;   // file name without .sql, e.g. "0001_business_tables"
  std::string_view sql;
};

const std::vector<Migration>& embedded_migrations();
std::string_view embedded_policies();

}  // namespace korval::db
