// The schema cache: tables, columns with their PostgreSQL types, unique keys and
// foreign-key relationships, read from the database once after migrations.
// It is an immutable snapshot shared by all requests.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "schema/pg_type.hpp"

namespace korval::db {
class Connection;
}

namespace korval::schema {

struct Column {
  std::string name;
  PgType type = PgType::text;
  bool not_null = false;
  bool has_default = false;
  bool primary_key = false;
};

struct ForeignKey {
  std::string name;            // <table>_<column>_fkey
  std::string table;           // the table holding the column
  std::string column;
  std::string ref_table;
  std::string ref_column;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;   // primary key first
  std::vector<ForeignKey> foreign_keys;                // where this table holds the column

  const Column* find_column(const std::string& column) const;
  bool is_unique(const std::vector<std::string>& columns) const;
};

// A path from one table to another that an embed can follow.
struct Relationship {
  const ForeignKey* fk = nullptr;
  bool many_to_one = false;    // the parent holds the fk column: object or null
  bool one_to_one = false;     // the child's fk column is unique: object or null
  const Table* target = nullptr;
  std::string parent_column;   // column of the parent table in the join
  std::string target_column;   // column of the target table in the join
  bool to_many() const { return !many_to_one && !one_to_one; }
};

class SchemaCache {
 public:
  static std::shared_ptr<const SchemaCache> load(db::Connection& conn);

  const Table* find_table(const std::string& name) const;
  // Every relationship of `parent` that `name` (and `hint`) may designate.
  std::vector<Relationship> find_relationships(const Table& parent, const std::string& name,
                                               const std::optional<std::string>& hint) const;
  // The closest table name, for "Perhaps you meant" hints.
  std::optional<std::string> closest_table(const std::string& name) const;

 private:
  std::map<std::string, Table> tables_;
};

}  // namespace korval::schema
