#include "db/count_cache.hpp"

#include "db/change_log.hpp"

namespace korval::db {
namespace {

// The statement and its bound values identify the question exactly.
std::string cache_key(const SqlFragment& query) {
  std::string key = query.sql;
  for (const auto& value : query.params) {
    key += '\x1f';
    if (std::holds_alternative<std::monostate>(value)) key += 'N';
    else if (const auto* i = std::get_if<std::int64_t>(&value)) key += 'i' + std::to_string(*i);
    else if (const auto* d = std::get_if<double>(&value)) key += 'd' + std::to_string(*d);
    else if (const auto* text = std::get_if<std::string>(&value)) key += 's' + *text;
    else key += 'b' + std::get<Blob>(value).bytes;
  }
  return key;
}

}  // namespace

bool CountCache::count(Connection& conn, const SqlFragment& query, std::int64_t& out, SqliteFailure& failure) {
  std::string key = cache_key(query);
  auto& statement = conn.prepare(query.sql);
  const auto& tables = statement.tables_read();
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
      if (found->second.generations == ChangeLog::instance().generations(found->second.tables)) {
        by_age_.splice(by_age_.begin(), by_age_, found->second.age);
        out = found->second.count;
        return true;
      }
      by_age_.erase(found->second.age);
      entries_.erase(found);
    }
  }
  // Generations are read before counting: a write committed meanwhile makes
  // the entry stale at once rather than letting an old count live on.
  auto generations = ChangeLog::instance().generations(tables);
  if (!query_int(conn, query, out, failure)) return false;
  std::lock_guard lock(mutex_);
  if (entries_.count(key)) return true;
  if (entries_.size() >= capacity_) {
    entries_.erase(by_age_.back());
    by_age_.pop_back();
  }
  by_age_.push_front(key);
  entries_.emplace(key, Entry{out, tables, std::move(generations), by_age_.begin()});
  return true;
}

}  // namespace korval::db
