// SQL functions the schema and the query builder call: korval_uuid() for
// server-given ids, pg_like(value, pattern, case_insensitive) for LIKE/ILIKE
// with PostgreSQL semantics on all Unicode letters.
#pragma once

struct sqlite3;

namespace korval::db {
void register_functions(sqlite3* db);
}
