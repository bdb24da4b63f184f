#include "db/database.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

#include <sqlite3.h>

#include "db/change_log.hpp"
#include "db/migrations.hpp"

namespace korval::db {

Connection& Database::connection() {
  // SQLite's memory statistics take a global lock on every allocation and
  // nothing here reads them; off before the first connection opens.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  // One connection per thread and database file; worker threads live as long
  // as the server, so the connection is closed when the thread ends.
  thread_local std::map<std::string, std::unique_ptr<Connection>> connections;
  auto& slot = connections[path_];
  if (!slot) slot = std::make_unique<Connection>(path_, cache_kib_);
  return *slot;
}

void Database::migrate() {
  Connection& conn = connection();
  conn.exec_script("CREATE TABLE IF NOT EXISTS schema_migrations (version text PRIMARY KEY, applied_at text NOT NULL)");
  for (const auto& migration : embedded_migrations()) {
    std::int64_t applied = 0;
    SqliteFailure failure;
    SqlFragment q;
    q.append("SELECT count(*) FROM schema_migrations WHERE version = ").bind(std::string(migration.version));
    query_int(conn, q, applied, failure);
    if (applied) continue;
    conn.exec_script("BEGIN IMMEDIATE");
    try {
      conn.exec_script(migration.sql);
      SqlFragment record;
      record.append("INSERT INTO schema_migrations (version, applied_at) VALUES (")
          .bind(std::string(migration.version))
          .append(", strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");
      if (!execute(conn, record, failure)) throw std::runtime_error(failure.message);
      conn.exec_script("COMMIT");
    } catch (const std::exception& e) {
      conn.exec_script("ROLLBACK");
      throw std::runtime_error("migration " + std::string(migration.version) + " failed: " + e.what());
    }
  }
}

Transaction::Transaction(Connection& conn, bool write) : conn_(conn) {
  conn_.pending_writes().clear();
  SqlFragment begin;
  begin.append(write ? "BEGIN IMMEDIATE" : "BEGIN");
  SqliteFailure failure;
  if (!execute(conn_, begin, failure)) throw std::runtime_error("cannot begin a transaction: " + failure.message);
}

Transaction::~Transaction() {
  if (open_) rollback();
}

bool Transaction::commit(SqliteFailure& failure) {
  SqlFragment q;
  q.append("COMMIT");
  if (!execute(conn_, q, failure)) return false;
  open_ = false;
  // Published only once the commit is visible to every other connection.
  ChangeLog::instance().publish(conn_.pending_writes());
  conn_.pending_writes().clear();
  return true;
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  conn_.pending_writes().clear();
  // A failure here means SQLite already rolled back after an error.
  SqlFragment q;
  q.append("ROLLBACK");
  SqliteFailure failure;
  execute(conn_, q, failure);
}

}  // namespace korval::db
