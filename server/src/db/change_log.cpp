/*
 * Keeps one process-wide counter per table name. publish raises it after each commit, and
 * generation and generations read it, with 0 for a table never published. One mutex guards the map
 * across worker threads.
 */
#include "db/change_log.hpp"

namespace korval::db {

ChangeLog& ChangeLog::instance() {
  static ChangeLog log;
  return log;
}

void ChangeLog::publish(const std::set<std::string>& tables) {
  std::lock_guard lock(mutex_);
  for (const auto& table : tables) ++generations_[table];
}

std::uint64_t ChangeLog::generation(const std::string& table) const {
  std::lock_guard lock(mutex_);
  auto found = generations_.find(table);
  return found == generations_.end() ? 0 : found->second;
}

// All tables are read under a single lock, so the returned list is one consistent snapshot.
std::vector<std::uint64_t> ChangeLog::generations(const std::vector<std::string>& tables) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> out;
  out.reserve(tables.size());
  for (const auto& table : tables) {
    auto found = generations_.find(table);
    out.push_back(found == generations_.end() ? 0 : found->second);
  }
  return out;
}

}  // namespace korval::db
