// Row and column access rules, loaded from policies.json. They decide which
// tables are exposed at all, and give the SQL predicates that keep a user to
// their own rows: on reads (USING) and after writes (WITH CHECK).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/value.hpp"
#include "policy/auth_context.hpp"
#include "schema/schema_cache.hpp"

namespace korval::policy {

struct Through {
  std::string column;   // this table's column pointing at the head row
  std::string table;    // the head table, whose policy decides
};

struct AnonSelect {
  std::vector<std::string> columns;       // readable
  std::vector<std::string> filters;       // may be filtered on besides `columns`
  std::vector<std::string> eq_required;   // must be given with eq
};

struct TablePolicy {
  std::optional<std::string> owner;
  std::optional<Through> through;
  bool insert = true;
  bool delete_ = true;
  std::optional<std::vector<std::string>> update_columns;
  std::optional<AnonSelect> anon_select;
};

enum class Access { read, write };

class PolicySet {
 public:
  static PolicySet from_json(const nlohmann::json& document);

  const TablePolicy* find(const std::string& table) const;

  // The condition a row of `table` (named `alias` in the query) must meet.
  // Reads: the super-administrator and the service role see every row.
  db::SqlFragment predicate(const schema::SchemaCache& schema, const std::string& table, const std::string& alias,
                            const AuthContext& auth, Access access, int depth = 0) const;

 private:
  std::map<std::string, TablePolicy> tables_;
};

}  // namespace korval::policy
