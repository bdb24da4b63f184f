// SqlValue: one value bound to a statement parameter or read from a row.
// Every value that comes from a request reaches SQL as one of these, never as text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korval::db {

// Bytes stored as a BLOB (files), as opposed to text.
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A piece of SQL with its parameters, in the order of their `?` marks.
struct SqlFragment {
  std::string sql;
  std::vector<SqlValue> params;

  SqlFragment& append(const SqlFragment& other) {
    sql += other.sql;
    params.insert(params.end(), other.params.begin(), other.params.end());
    return *this;
  }
  SqlFragment& append(std::string_view text) {
    sql += text;
    return *this;
  }
  SqlFragment& bind(SqlValue value) {
    sql += '?';
    params.push_back(std::move(value));
    return *this;
  }
};

}  // namespace korval::db
