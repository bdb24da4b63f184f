// Which tables changed: every committed write transaction of this process
// bumps the generation of each table it touched (triggers and cascades
// included, as SQLite's update hook reports them). Readers use generations
// to know whether something they computed earlier is still true.
//
// Writes made by other processes on the same file are not seen here: the
// server owns its database while it runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korval::db {

class ChangeLog {
 public:
  static ChangeLog& instance();

  // Called after a successful COMMIT with the tables the transaction wrote.
  void publish(const std::set<std::string>& tables);
  std::uint64_t generation(const std::string& table) const;
  std::vector<std::uint64_t> generations(const std::vector<std::string>& tables) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t> generations_;
};

}  // namespace korval::db
