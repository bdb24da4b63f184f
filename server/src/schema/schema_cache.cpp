#include "schema/schema_cache.hpp"

#include <algorithm>

#include "db/sqlite/connection.hpp"

namespace korval::schema {
namespace {

// Collects the first-column text of each result row of a query that takes no parameters.
std::vector<std::string> texts(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> out;
  db::SqliteFailure failure;
  db::query_texts(conn, {sql, {}}, out, failure);
  return out;
}

// Quotes a name for a PRAGMA argument; names come from sqlite_schema itself.
std::string quoted(const std::string& name) {
  // Doubles each single quote, so a name like o'brien becomes the SQL string literal 'o''brien'.
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

Table load_table(db::Connection& conn, const std::string& name) {
  Table table;
  table.name = name;
  // The pk column gives a column's 1-based position in the primary key, or 0 when it is not part
  // of it.
  auto& info = conn.prepare("SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk FROM pragma_table_info(" +
                            quoted(name) + ") ORDER BY cid");
  db::SqliteFailure failure;
  std::vector<std::pair<int, std::string>> pk;
  while (info.step(failure)) {
    Column column;
    column.name = std::string(info.column_text(0));
    column.type = pg_type_from_declared(info.column_text(1));
    column.not_null = info.column_int(2) != 0;
    column.has_default = info.column_int(3) != 0;
    column.primary_key = info.column_int(4) != 0;
    // The key position is kept with the name so that sorting restores the declared key order, e.g.
    // PRIMARY KEY (b, a) gives b=1 and a=2 whatever order the columns have.
    if (column.primary_key) pk.emplace_back(static_cast<int>(info.column_int(4)), column.name);
    table.columns.push_back(column);
  }
  std::sort(pk.begin(), pk.end());
  for (auto& [order, column] : pk) table.primary_key.push_back(column);
  // The primary key goes into unique_keys first, so is_unique treats it like any other unique
  // index.
  if (!table.primary_key.empty()) table.unique_keys.push_back(table.primary_key);

  // Origin 'pk' marks the index behind the primary key, which is already in unique_keys, so it is
  // excluded to avoid a duplicate entry.
  std::vector<std::string> unique_indexes = texts(
      conn, "SELECT name FROM pragma_index_list(" + quoted(name) + ") WHERE \"unique\" = 1 AND origin <> 'pk'");
  for (const auto& index : unique_indexes) {
    table.unique_keys.push_back(texts(conn, "SELECT name FROM pragma_index_info(" + quoted(index) + ") ORDER BY seqno"));
  }

  // Each result row is one column of a foreign key, so a composite key turns into several
  // single-column ForeignKey entries.
  auto& fks = conn.prepare("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(" + quoted(name) + ")");
  while (fks.step(failure)) {
    ForeignKey fk;
    fk.table = name;
    fk.ref_table = std::string(fks.column_text(0));
    fk.column = std::string(fks.column_text(1));
    fk.ref_column = std::string(fks.column_text(2));
    // Names follow PostgreSQL's default constraint pattern, e.g. table orders with column
    // client_id gives orders_client_id_fkey.
    fk.name = name + "_" + fk.column + "_fkey";
    table.foreign_keys.push_back(fk);
  }
  return table;
}

// Levenshtein distance kept in one row of b.size()+1 cells; previous holds the diagonal cell from
// the row above before it is overwritten. Example: "cat" to "cart" is 1, one insertion.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t previous = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t current = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, previous + (a[i - 1] == b[j - 1] ? 0 : 1)});
      previous = current;
    }
  }
  return row[b.size()];
}

}  // namespace

const Column* Table::find_column(const std::string& column) const {
  for (const auto& c : columns)
    if (c.name == column) return &c;
  return nullptr;
}

bool Table::is_unique(const std::vector<std::string>& cols) const {
  for (const auto& key : unique_keys) {
    // Columns match in any order but only with an equal count, so {b, a} matches key (a, b) while
    // {a} alone does not.
    if (key.size() == cols.size() && std::is_permutation(key.begin(), key.end(), cols.begin())) return true;
  }
  return false;
}

std::shared_ptr<const SchemaCache> SchemaCache::load(db::Connection& conn) {
  auto cache = std::make_shared<SchemaCache>();
  // Names starting with sqlite_ are SQLite's internal tables and are skipped.
  for (const auto& name :
       texts(conn, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
    cache->tables_.emplace(name, load_table(conn, name));
  }
  return cache;
}

const Table* SchemaCache::find_table(const std::string& name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : &found->second;
}

std::vector<Relationship> SchemaCache::find_relationships(const Table& parent, const std::string& name,
                                                          const std::optional<std::string>& hint) const {
  std::vector<Relationship> out;
  // Without a hint, name may be the other table, the constraint name or the parent's own fk
  // column. With a hint, name must be the table, and the hint picks the key by constraint name or
  // by either column.
  auto matches = [&](const ForeignKey& fk, const std::string& other_table, const std::string& own_column) {
    if (!hint) return name == other_table || name == fk.name || name == own_column;
    return name == other_table && (*hint == fk.name || *hint == fk.column || *hint == fk.ref_column);
  };
  // Many-to-one: the parent holds the column.
  for (const auto& fk : parent.foreign_keys) {
    const Table* target = find_table(fk.ref_table);
    if (!target || !matches(fk, fk.ref_table, fk.column)) continue;
    // Self-reference without hint: the table name means the one-to-many side.
    if (!hint && fk.ref_table == parent.name && name == parent.name) continue;
    Relationship rel;
    // Points into a Table owned by this cache or by parent, so the relationship must not outlive
    // either.
    rel.fk = &fk;
    rel.many_to_one = true;
    rel.target = target;
    rel.parent_column = fk.column;
    rel.target_column = fk.ref_column;
    out.push_back(rel);
  }
  // One-to-many (or one-to-one): another table holds a column pointing here.
  for (const auto& [table_name, table] : tables_) {
    for (const auto& fk : table.foreign_keys) {
      if (fk.ref_table != parent.name) continue;
      bool by_name = hint ? (name == table_name && (*hint == fk.name || *hint == fk.column || *hint == fk.ref_column))
                          : (name == table_name || name == fk.name);
      if (!by_name) continue;
      Relationship rel;
      rel.fk = &fk;
      // A unique child column makes the embed a single object rather than an array.
      rel.one_to_one = table.is_unique({fk.column});
      rel.target = &table;
      rel.parent_column = fk.ref_column;
      rel.target_column = fk.column;
      out.push_back(rel);
    }
  }
  return out;
}

std::optional<std::string> SchemaCache::closest_table(const std::string& name) const {
  std::optional<std::string> best;
  // Starts at 3, so only distances 0, 1 or 2 qualify. A tie keeps the earlier name in map order,
  // which is alphabetical. Example: "client" against "clients" gives 1.
  std::size_t best_distance = 3;
  for (const auto& [table_name, table] : tables_) {
    auto d = edit_distance(name, table_name);
    if (d < best_distance) {
      best_distance = d;
      best = table_name;
    }
  }
  return best;
}

}  // namespace korval::schema
