// SQLite connection, statement cache and error mapping.
#include "db/sqlite/connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "db/sqlite/functions.hpp"

namespace korval::db {
namespace {

// The update hook fires once per changed row. The set stores each table name once, so a
// thousand-row UPDATE adds a single entry.
void record_write(void* connection, int, const char*, const char* table, sqlite3_int64) {
  static_cast<Connection*>(connection)->pending_writes().insert(table);
}

// This authorizer is installed only while prepare compiles a statement. Each SQLITE_READ is
// credited to that statement, and returning SQLITE_OK allows every action.
int record_read(void* statement, int action, const char* table, const char*, const char*, const char*) {
  if (action == SQLITE_READ && table) static_cast<Statement*>(statement)->add_table_read(table);
  return SQLITE_OK;
}

}  // namespace

Connection::Connection(const std::string& path, int cache_kib) {
  // NOMUTEX skips SQLite's per-connection locking, which relies on each connection being used by
  // one thread only.
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It carries the error message and
    // must still be closed. A null handle means allocation itself failed.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  // Extended codes such as SQLITE_CONSTRAINT_UNIQUE are what sqlite_error_to_api switches on.
  // Without them every constraint failure would arrive as plain SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(db_, 1);
  // Waits up to 5000 ms for another connection's lock before step reports SQLITE_BUSY, which is
  // then mapped to 503.
  sqlite3_busy_timeout(db_, 5000);
  register_functions(db_);
  // The hook keeps `this`, so a Connection must stay at one address. Copying is deleted for this
  // reason.
  sqlite3_update_hook(db_, record_write, this);
  // A negative cache_size counts KiB rather than pages. For example, cache_kib 8192 gives
  // "cache_size=-8192", about 8 MiB. foreign_keys is per connection, so every connection must set
  // it.
  exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
              " PRAGMA temp_store=MEMORY; PRAGMA cache_size=-" + std::to_string(cache_kib) + ";");
}

Connection::~Connection() {
  // Finalizing the cached statements first lets sqlite3_close_v2 release the connection now,
  // instead of deferring the close until they are finalized.
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
}

void Connection::exec_script(std::string_view sql) {
  char* error = nullptr;
  std::string text(sql);
  // sqlite3_exec runs each statement in the text in turn and stops at the first error. SQLite
  // allocates the error text, and it must be freed with sqlite3_free.
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

// The same Statement object is returned for the same SQL text, and it is reset on each lookup. A
// caller must finish reading rows before preparing that text again. Returned references stay valid
// until the cache is cleared at 512 entries or the connection closes.
Statement& Connection::prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  if (found != cache_.end()) {
    found->second->reset();
    return *found->second;
  }
  // Bounded cache: generated SQL varies with the request's shape, so drop
  // everything when it grows past a generous size rather than track use.
  if (cache_.size() >= 512) cache_.clear();
  // The Statement exists before its handle so that the authorizer has somewhere to record tables
  // while SQLite compiles the SQL.
  auto statement = std::make_unique<Statement>(db_, nullptr);
  sqlite3_set_authorizer(db_, record_read, statement.get());
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  // The authorizer is removed right after compiling, so later prepares (exec_script included) are
  // not recorded into this statement.
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  // On failure stmt is null and the unique_ptr destroys the Statement. sqlite3_finalize on null
  // does nothing.
  if (rc != SQLITE_OK) throw std::runtime_error(std::string("cannot prepare statement: ") + sqlite3_errmsg(db_));
  statement->set_handle(stmt);
  auto [it, inserted] = cache_.emplace(sql, std::move(statement));
  return *it->second;
}

// Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::add_table_read(const std::string& table) {
  if (std::find(tables_read_.begin(), tables_read_.end(), table) == tables_read_.end()) tables_read_.push_back(table);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

// Parameters are numbered from 1 in the order of the `?` marks, matching SqlFragment.params.
// SQLITE_TRANSIENT makes SQLite copy text and blobs, so `params` may be destroyed before step.
void Statement::bind_all(const std::vector<SqlValue>& params) {
  int index = 1;
  for (const auto& value : params) {
    if (std::holds_alternative<std::monostate>(value)) {
      sqlite3_bind_null(stmt_, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
      sqlite3_bind_int64(stmt_, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
      sqlite3_bind_double(stmt_, index, *d);
    } else if (const auto* blob = std::get_if<Blob>(&value)) {
      sqlite3_bind_blob64(stmt_, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
    } else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    ++index;
  }
}

// Callers zero failure.code first and tell "done" from "failed" by it, because both return false.
// After a failure the statement is reset so it can run again.
bool Statement::step(SqliteFailure& failure) {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  failure.code = rc;
  failure.message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  return false;
}

bool Statement::column_is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
// Text is fetched before its byte count, so the count matches the converted text. A NULL column
// gives an empty view. The view lasts only until the next step or reset.
std::string_view Statement::column_text(int i) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}
// A NULL or zero-length blob gives a null pointer, which is returned as an empty view.
std::string_view Statement::column_blob(int i) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
  if (!bytes) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}
std::int64_t Statement::column_int(int i) const { return sqlite3_column_int64(stmt_, i); }
double Statement::column_double(int i) const { return sqlite3_column_double(stmt_, i); }
int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool query_texts(Connection& conn, const SqlFragment& q, std::vector<std::string>& out,
                 SqliteFailure& failure) {
  auto& stmt = conn.prepare(q.sql);
  stmt.bind_all(q.params);
  // Zeroed so that an earlier failure is not mistaken for one from this run. Rows gathered before
  // an error stay in `out`.
  failure.code = 0;
  while (stmt.step(failure)) out.emplace_back(stmt.column_text(0));
  return failure.code == 0;
}

// All rows are read before any parsing. Text that is not JSON makes nlohmann::json::parse throw,
// and `out` keeps the rows parsed before it.
bool query_json(Connection& conn, const SqlFragment& q, std::vector<nlohmann::json>& out, SqliteFailure& failure) {
  std::vector<std::string> texts;
  if (!query_texts(conn, q, texts, failure)) return false;
  for (const auto& text : texts) out.push_back(nlohmann::json::parse(text));
  return true;
}

bool query_int(Connection& conn, const SqlFragment& q, std::int64_t& out, SqliteFailure& failure) {
  auto& stmt = conn.prepare(q.sql);
  stmt.bind_all(q.params);
  failure.code = 0;
  // With no row, `out` stays 0. For example, a SELECT count(*) always yields one row, while a
  // lookup that matches nothing yields 0.
  out = 0;
  if (stmt.step(failure)) out = stmt.column_int(0);
  // The remaining rows are stepped through so the statement runs to completion, stopping at the
  // first error.
  while (failure.code == 0 && stmt.step(failure)) {
  }
  return failure.code == 0;
}

bool execute(Connection& conn, const SqlFragment& q, SqliteFailure& failure) {
  auto& stmt = conn.prepare(q.sql);
  stmt.bind_all(q.params);
  failure.code = 0;
  // Steps until done, so a statement with several result rows, such as one with RETURNING, is
  // carried out fully.
  while (stmt.step(failure)) {
  }
  return failure.code == 0;
}

namespace {

// "UNIQUE constraint failed: company_settings.user_id" → table, columns.
std::pair<std::string, std::string> constraint_target(const std::string& message) {
  // "NOT NULL constraint failed: invoices.amount" gives ("invoices", "amount"). "UNIQUE constraint
  // failed: invoices.user_id, invoices.number" gives ("invoices", "user_id_number"). A message
  // without ": " gives two empty strings.
  auto colon = message.find(": ");
  if (colon == std::string::npos) return {};
  std::string target = message.substr(colon + 2);
  auto first_comma = target.find(", ");
  std::string first = target.substr(0, first_comma);
  auto dot = first.find('.');
  // A target without a dot, such as a CHECK constraint's own name, is returned as the column with
  // an empty table.
  if (dot == std::string::npos) return {"", first};
  std::string table = first.substr(0, dot);
  std::string columns;
  std::size_t pos = 0;
  while (pos < target.size()) {
    auto next = target.find(", ", pos);
    std::string part = target.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    auto part_dot = part.find('.');
    if (!columns.empty()) columns += "_";
    columns += part_dot == std::string::npos ? part : part.substr(part_dot + 1);
    if (next == std::string::npos) break;
    pos = next + 2;
  }
  return {table, columns};
}

// Same as errors::make but always without a hint.
ApiError pg_error(int status, std::string code, std::string message, nlohmann::json details = nullptr) {
  ApiError e;
  e.status = status;
  e.code = std::move(code);
  e.message = std::move(message);
  e.details = std::move(details);
  return e;
}

}  // namespace

ApiError sqlite_error_to_api(const SqliteFailure& failure) {
  const std::string& msg = failure.message;
  // Triggers raise "SQLSTATE|message|details" so their refusal keeps its meaning.
  if (failure.code == SQLITE_CONSTRAINT_TRIGGER) {
    auto first = msg.find('|');
    auto second = first == std::string::npos ? std::string::npos : msg.find('|', first + 1);
    // "23505|already taken|Key (code) exists." has its first '|' at index 5. It yields code 23505,
    // message "already taken", and the remaining text as details.
    if (first == 5 && second != std::string::npos) {
      std::string code = msg.substr(0, 5);
      // 23503 and 23505 raised by a trigger get 409, like the native foreign key and unique
      // failures below. Every other SQLSTATE gets 400.
      int status = code == "23503" || code == "23505" ? 409 : 400;
      return pg_error(status, code, msg.substr(first + 1, second - first - 1), msg.substr(second + 1));
    }
    // A trigger message that does not follow the three-part form is passed through whole as P0001
    // with status 400.
    return pg_error(400, "P0001", msg);
  }
  switch (failure.code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
      auto [table, columns] = constraint_target(msg);
      // Columns user_id_number on table invoices give "invoices_user_id_number_key", or
      // "invoices_user_id_number_pkey" for a primary key.
      std::string name = table + "_" + columns + (failure.code == SQLITE_CONSTRAINT_PRIMARYKEY ? "_pkey" : "_key");
      return pg_error(409, "23505", "duplicate key value violates unique constraint \"" + name + "\"",
                      "Key (" + columns + ") already exists.");
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return pg_error(409, "23503", "insert or update on table violates foreign key constraint",
                      "Key is not present in the referenced table, or is still referenced from another table.");
    case SQLITE_CONSTRAINT_NOTNULL: {
      auto [table, column] = constraint_target(msg);
      return pg_error(400, "23502",
                      "null value in column \"" + column + "\" of relation \"" + table + "\" violates not-null constraint",
                      "Failing row contains a null " + column + ".");
    }
    case SQLITE_CONSTRAINT_CHECK: {
      auto [table, column] = constraint_target(msg);
      return pg_error(400, "23514", "new row violates check constraint \"" + column + "\"");
    }
    // Reached once the 5000 ms busy timeout has run out.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return pg_error(503, "PGRST003", "The database is busy. Retrying may help.");
    default:
      // Any other code becomes a 500 with a fixed message. SQLite's own text is not put in the
      // response.
      return errors::internal("database error");
  }
}

}  // namespace korval::db
