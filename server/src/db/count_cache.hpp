// Exact counts of paged lists, remembered until one of the tables they read
// changes. A list page asks for count(*) of all the user's rows at every
// page turn; with the answer cached, only the page itself is read.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/sqlite/connection.hpp"

namespace korval::db {

class CountCache {
 public:
  explicit CountCache(std::size_t capacity = 4096) : capacity_(capacity) {}

  // count(*) of the query, from the cache when no table it reads has changed.
  bool count(Connection& conn, const SqlFragment& query, std::int64_t& out, SqliteFailure& failure);

 private:
  struct Entry {
    std::int64_t count;
    std::vector<std::string> tables;
    std::vector<std::uint64_t> generations;
    std::list<std::string>::iterator age;
  };

  std::mutex mutex_;
  std::size_t capacity_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> by_age_;   // most recently used first
};

}  // namespace korval::db
