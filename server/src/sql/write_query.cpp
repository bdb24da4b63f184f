/*
 * Builds INSERT, upsert, UPDATE, DELETE and check statements as SQL fragments, with values bound
 * and names quoted. Each write ends in RETURNING rowid. build_check takes those rowids as a JSON
 * array and counts how many of the rows fail a predicate.
 */
#include "sql/write_query.hpp"

#include "sql/read_query.hpp"

namespace korval::sql {

db::SqlFragment build_insert(const schema::Table& table, const std::vector<ColumnValue>& values,
                             const std::optional<UpsertTarget>& upsert) {
  db::SqlFragment f;
  f.append("INSERT INTO " + quote_identifier(table.name));
  // With no values, DEFAULT VALUES inserts one row of defaults, and the upsert clause is skipped
  // because the condition below requires values.
  if (values.empty()) {
    f.append(" DEFAULT VALUES");
  } else {
    f.append(" (");
    for (std::size_t i = 0; i < values.size(); ++i) f.append((i ? ", " : "") + quote_identifier(values[i].column->name));
    f.append(") VALUES (");
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) f.append(", ");
      f.bind(values[i].value);
    }
    f.append(")");
  }
  if (upsert && upsert->resolution != rest::Resolution::none && !values.empty()) {
    f.append(" ON CONFLICT (");
    for (std::size_t i = 0; i < upsert->conflict_columns.size(); ++i)
      f.append((i ? ", " : "") + quote_identifier(upsert->conflict_columns[i]));
    f.append(")");
    std::vector<std::string> updated;
    // Conflict columns keep their values and the other given columns are overwritten. Example: a
    // conflict on id with values for id and name gives SET "name" = excluded."name".
    for (const auto& v : values) {
      bool is_key = false;
      for (const auto& c : upsert->conflict_columns) is_key = is_key || c == v.column->name;
      if (!is_key) updated.push_back(v.column->name);
    }
    // When only key columns are given there is nothing to update, so a conflict is ignored.
    if (upsert->resolution == rest::Resolution::ignore_duplicates || updated.empty()) {
      f.append(" DO NOTHING");
    } else {
      f.append(" DO UPDATE SET ");
      for (std::size_t i = 0; i < updated.size(); ++i) {
        f.append((i ? ", " : "") + quote_identifier(updated[i]) + " = excluded." + quote_identifier(updated[i]));
      }
      // The update applies only when the existing row meets the predicate; otherwise the
      // conflicting row is left unchanged.
      f.append(" WHERE ").append(upsert->existing_row_predicate);
    }
  }
  return f.append(" RETURNING rowid");
}

db::SqlFragment build_update(const schema::Table& table, const std::vector<ColumnValue>& values,
                             const db::SqlFragment& where) {
  db::SqlFragment f;
  f.append("UPDATE " + quote_identifier(table.name) + " SET ");
  for (std::size_t i = 0; i < values.size(); ++i) {
    f.append((i ? ", " : "") + quote_identifier(values[i].column->name) + " = ");
    f.bind(values[i].value);
  }
  // Selecting the rowids through the alias t0 lets a WHERE fragment built on t0, such as
  // build_conditions output, be used here as it is.
  f.append(" WHERE rowid IN (SELECT t0.rowid FROM " + quote_identifier(table.name) + " t0 WHERE ");
  f.append(where).append(") RETURNING rowid");
  return f;
}

db::SqlFragment build_delete(const schema::Table& table, const db::SqlFragment& where) {
  db::SqlFragment f;
  f.append("DELETE FROM " + quote_identifier(table.name) + " WHERE rowid IN (SELECT t0.rowid FROM " +
           quote_identifier(table.name) + " t0 WHERE ");
  f.append(where).append(") RETURNING rowid");
  return f;
}

db::SqlFragment build_check(const schema::Table& table, const db::SqlFragment& predicate,
                            const std::string& rowids_json) {
  db::SqlFragment f;
  f.append("SELECT count(*) FROM " + quote_identifier(table.name) +
           " t0 WHERE t0.rowid IN (SELECT value FROM json_each(");
  f.bind(rowids_json);
  // Rows where the predicate is false are counted, so a result of 0 means every listed row passes.
  f.append(")) AND NOT (").append(predicate).append(")");
  return f;
}

}  // namespace korval::sql
