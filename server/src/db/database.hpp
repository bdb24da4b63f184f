// The database of a data folder: opens it, applies the migrations, and gives
// each worker thread its own connection (SQLite connections are not shared).
#pragma once

#include <memory>
#include <string>

#include "db/sqlite/connection.hpp"

namespace korval::db {

class Database {
 public:
  Database(std::string path, int cache_kib) : path_(std::move(path)), cache_kib_(cache_kib) {}

  // This thread's connection, opened on first use.
  Connection& connection();
  // Applies every migration not yet recorded, each in its own transaction.
  void migrate();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int cache_kib_;
};

// BEGIN ... COMMIT, rolled back unless committed. Writers take the write lock
// at once (IMMEDIATE) so that two writers never deadlock on an upgrade.
class Transaction {
 public:
  Transaction(Connection& conn, bool write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool commit(SqliteFailure& failure);
  void rollback();

 private:
  Connection& conn_;
  bool open_ = true;
};

}  // namespace korval::db
