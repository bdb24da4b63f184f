/*
 * Registers two SQL functions on a connection. korval_uuid returns new version 4 UUID text on each
 * call. pg_like passes value, pattern and a case flag to text::like and returns 1 or 0, or NULL
 * when the value or the pattern is NULL.
 */
#include "db/sqlite/functions.hpp"

#include <sodium.h>
#include <sqlite3.h>

#include <string>

#include "common/uuid.hpp"
#include "text/unicode.hpp"

namespace korval::db {
namespace {

// Registered without SQLITE_DETERMINISTIC, so SQLite calls it anew each time and every row
// receives its own id.
void uuid_function(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string id = new_uuid();
  sqlite3_result_text(ctx, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

void pg_like_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string_view value(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                         static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  std::string_view pattern(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                           static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
  // A nonzero third argument selects case-insensitive matching (ILIKE).
  bool ci = sqlite3_value_int(argv[2]) != 0;
  sqlite3_result_int(ctx, text::like(value, pattern, ci) ? 1 : 0);
}

}  // namespace

void register_functions(sqlite3* db) {
  sqlite3_create_function_v2(db, "korval_uuid", 0, SQLITE_UTF8, nullptr, uuid_function, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db, "pg_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             pg_like_function, nullptr, nullptr, nullptr);
}

}  // namespace korval::db
