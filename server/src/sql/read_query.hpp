// SQL for reads, built from a read plan: each row comes out of SQLite as one
// JSON text (json_object with embeds as nested subqueries), so the server
// only concatenates bytes. Values are always bound, names always come from
// the schema cache.
#pragma once

#include <optional>

#include "common/result.hpp"
#include "db/value.hpp"
#include "rest/read_plan.hpp"

namespace korval::sql {

struct ReadQueries {
  db::SqlFragment rows;     // one JSON object text per row
  db::SqlFragment count;    // count(*) of the same rows, without paging
};

// `restrict_rowids`, when set, keeps only rows whose rowid is in that JSON
// array (the rows a mutation just wrote).
Result<ReadQueries> build_read(const rest::PlanContext& ctx, const rest::ReadNode& root,
                               std::optional<std::int64_t> max_rows,
                               const std::optional<std::string>& restrict_rowids = std::nullopt);

// The WHERE conditions of one level (filters and logic trees), on `alias`.
Result<db::SqlFragment> build_conditions(const schema::Table& table, const std::string& alias,
                                         const std::vector<rest::Condition>& conditions);

// `"name"` with inner quotes doubled.
std::string quote_identifier(const std::string& name);

}  // namespace korval::sql
