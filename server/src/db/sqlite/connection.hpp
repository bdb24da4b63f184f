// A SQLite connection with a prepared-statement cache and the SQL functions the
// server relies on (korval_uuid, pg_like). One connection belongs to one worker
// thread; Database hands each thread its own.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/value.hpp"
#include "errors/error.hpp"

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace korval::db {

class Statement;

// A failed SQLite call, kept with the extended result code so that
// sqlite_error_to_api() can map constraint violations to SQLSTATEs.
struct SqliteFailure {
  int code = 0;
  std::string message;
};

class Connection {
 public:
  // Opens (creating if needed) the database file and applies the pragmas:
  // WAL, foreign keys on, busy timeout, page cache of cache_kib.
  Connection(const std::string& path, int cache_kib);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL text without parameters (migrations, pragmas). Throws on failure.
  void exec_script(std::string_view sql);

  // A cached prepared statement for this SQL text, reset and unbound.
  Statement& prepare(const std::string& sql);

  sqlite3* handle() { return db_; }
  std::int64_t changes() const;

  // Tables written since the last commit or rollback (from the update hook).
  std::set<std::string>& pending_writes() { return pending_writes_; }

 private:
  sqlite3* db_ = nullptr;
  std::set<std::string> pending_writes_;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void reset();
  void bind_all(const std::vector<SqlValue>& params);
  // Steps once: true when a row is ready, false when done. On failure fills
  // `failure` and returns false.
  bool step(SqliteFailure& failure);

  bool column_is_null(int i) const;
  std::string_view column_text(int i) const;
  std::string_view column_blob(int i) const;
  std::int64_t column_int(int i) const;
  double column_double(int i) const;
  int column_count() const;

  // The tables this statement reads, as SQLite's authorizer saw them when it
  // was prepared.
  const std::vector<std::string>& tables_read() const { return tables_read_; }
  void add_table_read(const std::string& table);
  void set_handle(sqlite3_stmt* stmt) { stmt_ = stmt; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::vector<std::string> tables_read_;
};

// Runs a statement and gathers every row's first column as text.
// Returns false (and fills failure) when SQLite refused it.
bool query_texts(Connection& conn, const SqlFragment& q, std::vector<std::string>& out,
                 SqliteFailure& failure);
// Runs a statement and returns the first column of the first row as an integer.
bool query_int(Connection& conn, const SqlFragment& q, std::int64_t& out, SqliteFailure& failure);
// Runs a statement whose first column is a JSON object per row (json_object).
bool query_json(Connection& conn, const SqlFragment& q, std::vector<nlohmann::json>& out, SqliteFailure& failure);
// Runs a statement that returns no rows (or whose rows are ignored).
bool execute(Connection& conn, const SqlFragment& q, SqliteFailure& failure);

// Turns a SQLite failure into the PostgreSQL-style error the client expects:
// unique → 23505 (409), foreign key → 23503 (409), not null → 23502 (400),
// check → 23514 (400), a trigger's "SQLSTATE|message|details" → that SQLSTATE.
ApiError sqlite_error_to_api(const SqliteFailure& failure);

}  // namespace korval::db
