// SQL for inserts, upserts, updates and deletes. Each statement returns the
// rowids it touched, so the handler can check the written rows against the
// policies and read them back through the ordinary read query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/value.hpp"
#include "rest/api_request.hpp"
#include "schema/schema_cache.hpp"

namespace korval::sql {

struct ColumnValue {
  const schema::Column* column;
  db::SqlValue value;
};

struct UpsertTarget {
  std::vector<std::string> conflict_columns;
  rest::Resolution resolution = rest::Resolution::none;
  db::SqlFragment existing_row_predicate;   // the policy a conflicting row must meet to be updated
};

// INSERT INTO t (...) VALUES (...) [ON CONFLICT ...] RETURNING rowid.
// Columns absent from `values` take their DEFAULT.
db::SqlFragment build_insert(const schema::Table& table, const std::vector<ColumnValue>& values,
                             const std::optional<UpsertTarget>& upsert);

// UPDATE/DELETE of the rows of `table` (alias t0 inside) matching `where`.
db::SqlFragment build_update(const schema::Table& table, const std::vector<ColumnValue>& values,
                             const db::SqlFragment& where);
db::SqlFragment build_delete(const schema::Table& table, const db::SqlFragment& where);

// How many of the rows in the JSON array of rowids fail `predicate` (on t0).
db::SqlFragment build_check(const schema::Table& table, const db::SqlFragment& predicate,
                            const std::string& rowids_json);

}  // namespace korval::sql
