/*
 * Serves one /rest/v1 table request: the method is mapped, the query string and headers are parsed
 * into an ApiRequest, the table's exposure and policy are checked, and a read plan is built that
 * reads and writes both use. Reads are keyed by method, table, query, caller and the shaping
 * headers, and their built statements are cached per worker thread, so a repeat returns before
 * parsing, planning or the anonymous-filter check. An entry is only stored after those checks
 * passed for the same key. Writes run in one write transaction: the statement yields rowids, the
 * write policy is checked against them, and finish_write applies the Prefer limits before it
 * commits or rolls back. Failures travel as Result values, and handle_table_request turns them,
 * and any thrown exception, into JSON error responses.
 */
#include "rest/handler.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "common/json_body.hpp"
#include "common/time.hpp"
#include "db/database.hpp"
#include "observe/log.hpp"
#include "rest/read_plan.hpp"
#include "sql/read_query.hpp"
#include "sql/write_query.hpp"

namespace korval::rest {
namespace {

using nlohmann::json;

// Every member is a reference to objects owned by handle(), so a Stage must not outlive that call.
struct Stage {
  const ApiRequest& request;
  const ReadNode& plan;
  const schema::Table& table;
  const policy::TablePolicy& policy;
  const PlanContext& plan_ctx;
  const app::ServerContext& ctx;
};

// The comparison is case-sensitive: "get" or any other name is refused as a method not allowed.
Result<Method> method_of(const std::string& name) {
  if (name == "GET") return Method::get;
  if (name == "HEAD") return Method::head;
  if (name == "POST") return Method::post;
  if (name == "PATCH") return Method::patch;
  if (name == "PUT") return Method::put;
  if (name == "DELETE") return Method::delete_;
  return errors::method_not_allowed(name);
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// What a caller without an account may filter on, and the filters it must give.
Status check_anonymous_filters(const ApiRequest& request, const policy::TablePolicy& policy, const std::string& table) {
  // Dereferenced without a check; handle() refuses anonymous reads before calling this when the
  // table has no anon_select.
  const auto& anon = *policy.anon_select;
  std::set<std::string> eq_given;
  for (const auto& level : request.levels) {
    // Only the root level is checked; filters and order on embedded levels are not looked at here.
    if (!level.path.empty()) continue;
    for (const auto& condition : level.conditions) {
      // Any condition that is not a plain Filter is refused outright for anonymous callers.
      const auto* filter = std::get_if<Filter>(&condition.value);
      if (!filter) return errors::permission_denied(table, true);
      if (!contains(anon.columns, filter->column) && !contains(anon.filters, filter->column))
        return errors::permission_denied(table, true);
      // Only a non-negated eq counts toward the required filters, so `not.eq` or `gt` on a
      // required column does not satisfy it.
      if (filter->op == FilterOp::eq && !filter->negate) eq_given.insert(filter->column);
    }
    // Ordering is allowed only on readable columns, not on filter-only columns.
    for (const auto& term : level.order)
      if (!contains(anon.columns, term.column)) return errors::permission_denied(table, true);
  }
  // Each required column must have an eq filter; with a non-empty requirement list, a request
  // without filters fails here.
  for (const auto& required : anon.eq_required)
    if (!eq_given.count(required)) return errors::permission_denied(table, true);
  return ok_status();
}

std::string join_rows(const std::vector<std::string>& rows) {
  // Two brackets plus each row and one comma per row, which is one more than needed: rows "{a}"
  // and "{b}" reserve 2+4+4 = 10 for the 9-character "[{a},{b}]". No rows gives "[]".
  std::size_t size = 2;
  for (const auto& row : rows) size += row.size() + 1;
  std::string body;
  body.reserve(size);
  body += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) body += ',';
    body += rows[i];
  }
  body += ']';
  return body;
}

// The rows as the client asked for them: an array, or one bare object.
Result<std::string> shape_body(const ApiRequest& request, const std::vector<std::string>& rows) {
  // Zero or several rows is an error that carries the row count, never an empty or first object.
  if (request.accept == AcceptKind::single_object) {
    if (rows.size() != 1) return errors::single_object_expected(static_cast<long long>(rows.size()));
    return rows.front();
  }
  return join_rows(rows);
}

http::Response rows_response(int status, const ApiRequest& request, std::string body) {
  auto response = http::json_response(status, std::move(body));
  if (request.accept == AcceptKind::single_object)
    response.set("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
  return response;
}

// The rowid texts joined as a JSON array, the form passed to build_read and build_check to
// restrict them to those rows.
std::string rowids_json(const std::vector<std::string>& rowids) { return join_rows(rowids); }

Result<std::vector<std::string>> run_texts(db::Connection& conn, const db::SqlFragment& q) {
  std::vector<std::string> out;
  db::SqliteFailure failure;
  // A failed SQLite call is turned into the ApiError the client sees; partial results are dropped.
  if (!db::query_texts(conn, q, out, failure)) return db::sqlite_error_to_api(failure);
  return out;
}

Result<std::int64_t> run_int(db::Connection& conn, const db::SqlFragment& q) {
  std::int64_t out = 0;
  db::SqliteFailure failure;
  if (!db::query_int(conn, q, out, failure)) return db::sqlite_error_to_api(failure);
  return out;
}

// ---- reads ---------------------------------------------------------------

// Everything a read needs once its SQL is built. The same query string from
// the same caller always builds the same statements, so they are kept per
// worker thread and the parse and plan are skipped next time.
struct PreparedRead {
  // Built once per cache key; the response is rebuilt from them on every hit.
  sql::ReadQueries queries;
  // The root offset, echoed as the first index of Content-Range and checked against the count.
  std::int64_t offset = 0;
  AcceptKind accept = AcceptKind::json;
  // Whether a count query runs alongside the page.
  bool count = false;
};

// When the map reaches this size it is cleared as a whole, not pruned entry by entry.
constexpr std::size_t kPreparedReads = 1024;

std::unordered_map<std::string, PreparedRead>& prepared_reads() {
  // One map per thread, so lookups and inserts need no lock; each worker fills its own.
  thread_local std::unordered_map<std::string, PreparedRead> cache;
  return cache;
}

std::string read_cache_key(const http::Request& r, const std::string& table, const policy::AuthContext& auth) {
  std::string key;
  for (const auto* part : {&r.method, &table, &r.query, &auth.user_id}) {
    key += *part;
    // The 0x1f separator keeps fields from running together: table "ab" with query "c" gets a
    // different key from table "a" with query "bc".
    key += '\x1f';
  }
  key += r.header("accept") + '\x1f' + r.joined_header("prefer") + '\x1f' + r.header("accept-profile") + '\x1f';
  // Role and super-admin flag are part of the key, since the same user id with other rights may be
  // planned differently.
  key += std::to_string(static_cast<int>(auth.role)) + (auth.super_admin ? "A" : "-");
  return key;
}

Result<http::Response> respond_read(const app::ServerContext& ctx, const PreparedRead& read, bool head) {
  auto& conn = ctx.database->connection();
  std::optional<std::int64_t> total;
  std::vector<std::string> rows;
  // Without a count preference only the page query runs, outside any explicit transaction.
  if (!read.count) {
    KORVAL_TRY_ASSIGN(found, run_texts(conn, read.queries.rows));
    rows = std::move(found);
  } else {
    // One snapshot for the page and its count. The count runs first: the
    // cache reads the table generations before the snapshot starts, so a
    // write committed in between can only mark the cached count stale,
    // never leave a wrong one.
    db::Transaction transaction(conn, false);
    std::int64_t count = 0;
    db::SqliteFailure failure;
    if (!ctx.counts->count(conn, read.queries.count, count, failure)) return db::sqlite_error_to_api(failure);
    total = count;
    KORVAL_TRY_ASSIGN(found, run_texts(conn, read.queries.rows));
    rows = std::move(found);
  }

  std::int64_t offset = read.offset;
  // An offset past the known total is refused, e.g. offset 10 with 5 rows; offset 0 on an empty
  // table passes. Without a count this check cannot run.
  if (total && offset > *total && offset > 0) return errors::range_not_satisfiable(offset, *total);
  if (read.accept == AcceptKind::single_object && rows.size() != 1)
    return errors::single_object_expected(static_cast<long long>(rows.size()));
  // front() is reached only after the size check above guaranteed exactly one row.
  std::string body = read.accept == AcceptKind::single_object ? rows.front() : join_rows(rows);
  auto n = static_cast<std::int64_t>(rows.size());
  // Offset 10 with 5 rows gives "10-14"; an empty page or a zero total gives "*". Without a count,
  // value_or(1) leaves only the page size deciding.
  std::string range = (n > 0 && total.value_or(1) != 0) ? std::to_string(offset) + "-" + std::to_string(offset + n - 1) : "*";
  // 206 when a known total exceeds the page, e.g. 5 rows of 20; a single object is always 200.
  int status = total && n < *total && read.accept != AcceptKind::single_object ? 206 : 200;
  auto response = http::json_response(status, std::move(body));
  if (read.accept == AcceptKind::single_object)
    response.set("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
  response.set("Content-Range", range + "/" + (total ? std::to_string(*total) : "*"));
  response.head_only = head;
  return response;
}

Result<PreparedRead> prepare_read(const Stage& s) {
  // The configured max_rows cap is applied to the built query.
  KORVAL_TRY_ASSIGN(queries, sql::build_read(s.plan_ctx, s.plan, s.ctx.config.max_rows));
  PreparedRead read;
  read.queries = std::move(queries);
  // The offset comes from the root options only; no options or no offset means 0.
  read.offset = s.plan.options && s.plan.options->offset ? *s.plan.options->offset : 0;
  read.accept = s.request.accept;
  read.count = s.request.prefer.count != CountPreference::none;
  return read;
}

// ---- writes --------------------------------------------------------------

// Reads back the written rows (with embeds) for return=representation.
Result<std::vector<std::string>> read_back(const Stage& s, const std::vector<std::string>& rowids) {
  // No max_rows cap here, and the read is restricted to the written rowids, so every written row
  // comes back with its embeds.
  KORVAL_TRY_ASSIGN(queries, sql::build_read(s.plan_ctx, s.plan, std::nullopt, rowids_json(rowids)));
  return run_texts(s.ctx.database->connection(), queries.rows);
}

// WITH CHECK: every written row must still belong to the caller.
Status check_written_rows(const Stage& s, const std::vector<std::string>& rowids) {
  if (rowids.empty()) return ok_status();
  // The write predicate is built on the alias t0 that build_check uses; build_check counts written
  // rows that fail it.
  auto predicate = s.ctx.policies.predicate(*s.ctx.schema, s.table.name, "t0", s.plan_ctx.auth, policy::Access::write);
  KORVAL_TRY_ASSIGN(failing, run_int(s.ctx.database->connection(), sql::build_check(s.table, predicate, rowids_json(rowids))));
  // Returning here skips the commit in finish_write.
  if (failing > 0) return errors::row_security(s.table.name, s.plan_ctx.auth.anonymous());
  return ok_status();
}

// Finishes a write: representation or not, single-object check, commit.
Result<http::Response> finish_write(const Stage& s, db::Transaction& transaction, const std::vector<std::string>& rowids,
                                    const std::vector<std::string>* rows_before, int status_without_body,
                                    int status_with_body, const std::string& content_range) {
  bool representation = s.request.prefer.return_ == ReturnPreference::representation;
  std::vector<std::string> rows;
  if (representation) {
    // Delete passes the rows it read before deleting, since a read-back would find nothing.
    if (rows_before) {
      rows = *rows_before;
    } else {
      KORVAL_TRY_ASSIGN(read, read_back(s, rowids));
      rows = std::move(read);
    }
  }
  // An object was asked for: anything but one row undoes the write.
  if (s.request.accept == AcceptKind::single_object && rowids.size() != 1)
    return errors::single_object_expected(static_cast<long long>(rowids.size()));
  // max_affected is only set under handling=strict; e.g. 3 affected rows with max-affected=2 fails
  // with PGRST124.
  if (s.request.prefer.max_affected && static_cast<std::int64_t>(rowids.size()) > *s.request.prefer.max_affected) {
    ApiError e = errors::parse_error("max-affected", "Query result exceeds max-affected preference constraint",
                                     "The query affects " + std::to_string(rowids.size()) + " rows");
    e.code = "PGRST124";
    e.message = "Query result exceeds max-affected preference constraint";
    return e;
  }
  // tx=rollback undoes the write but still answers as if it had succeeded.
  if (s.request.prefer.tx_rollback) {
    transaction.rollback();
  } else {
    db::SqliteFailure failure;
    if (!transaction.commit(failure)) return db::sqlite_error_to_api(failure);
  }
  http::Response response;
  if (representation) {
    KORVAL_TRY_ASSIGN(body, shape_body(s.request, rows));
    response = rows_response(status_with_body, s.request, std::move(body));
  } else {
    response.status = status_without_body;
  }
  // The total is the number of affected rows only when a count was asked for, e.g. "0-2/3", else
  // "*".
  std::string total = s.request.prefer.count != CountPreference::none ? std::to_string(rowids.size()) : "*";
  response.set("Content-Range", content_range + "/" + total);
  return response;
}

Result<sql::ColumnValue> typed_value(const schema::Table& table, const std::string& column_name, const json& value) {
  // An unknown column name is refused before any conversion; conversion errors from convert_json
  // pass through unchanged.
  const auto* column = table.find_column(column_name);
  if (!column) return errors::column_not_found(table.name, column_name);
  KORVAL_TRY_ASSIGN(converted, schema::convert_json(column->type, value));
  return sql::ColumnValue{column, std::move(converted)};
}

Result<json> parse_body(const std::string& body) {
  auto parsed = parse_json_body(body);
  if (!parsed) return errors::invalid_body("Empty or invalid json");
  return std::move(*parsed);
}

// The columns one inserted object writes, with their values.
Result<std::vector<sql::ColumnValue>> insert_values(const Stage& s, const json& row) {
  // Each element of an array body must itself be an object.
  if (!row.is_object()) return errors::invalid_body("All object keys must match");
  std::vector<sql::ColumnValue> values;
  std::vector<std::string> names;
  // With columns= only those keys are written, in that order; otherwise every key of the object
  // is.
  if (s.request.columns) {
    names = *s.request.columns;
  } else {
    for (const auto& item : row.items()) names.push_back(item.key());
  }
  for (const auto& name : names) {
    bool present = row.contains(name);
    // Under missing=default an absent key is left out so the column default applies; otherwise it
    // is written as null.
    if (!present && s.request.prefer.missing == MissingPreference::default_) continue;
    if (!s.table.find_column(name)) return errors::column_not_found(s.table.name, name);
    KORVAL_TRY_ASSIGN(value, typed_value(s.table, name, present ? row.at(name) : json(nullptr)));
    values.push_back(std::move(value));
  }
  // The owner defaults to the caller, as `DEFAULT auth.uid()` would.
  if (s.policy.owner && !s.plan_ctx.auth.user_id.empty()) {
    bool given = std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.column->name == *s.policy.owner; });
    if (!given) values.push_back({s.table.find_column(*s.policy.owner), s.plan_ctx.auth.user_id});
  }
  return values;
}

Result<http::Response> handle_insert(const Stage& s, const std::string& raw_body) {
  // Anonymous callers and tables without an insert policy are refused before the body is parsed.
  if (s.plan_ctx.auth.anonymous() || !s.policy.insert) return errors::permission_denied(s.table.name, s.plan_ctx.auth.anonymous());
  KORVAL_TRY_ASSIGN(body, parse_body(raw_body));
  std::vector<json> rows;
  // An array body inserts each element; any other body is one row, and a non-object is refused in
  // insert_values.
  if (body.is_array()) {
    for (auto& row : body) rows.push_back(std::move(row));
  } else {
    rows.push_back(std::move(body));
  }
  // The columns= list is checked up front so a bad name fails before anything is written.
  if (s.request.columns)
    for (const auto& name : *s.request.columns)
      if (!s.table.find_column(name)) return errors::column_not_found(s.table.name, name);

  std::optional<sql::UpsertTarget> upsert;
  if (s.request.prefer.resolution != Resolution::none) {
    sql::UpsertTarget target;
    target.resolution = s.request.prefer.resolution;
    // Without on_conflict the primary key is the conflict target; the columns must exactly form a
    // unique constraint.
    target.conflict_columns = s.request.on_conflict ? *s.request.on_conflict : s.table.primary_key;
    for (const auto& column : target.conflict_columns)
      if (!s.table.find_column(column)) return errors::unknown_column(s.table.name, column);
    if (!s.table.is_unique(target.conflict_columns)) {
      return errors::make(400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT specification");
    }
    // Unlike the other predicates this one is built on the table name, not on t0.
    target.existing_row_predicate = s.ctx.policies.predicate(*s.ctx.schema, s.table.name, sql::quote_identifier(s.table.name),
                                                             s.plan_ctx.auth, policy::Access::write);
    upsert = std::move(target);
  }

  auto& conn = s.ctx.database->connection();
  db::Transaction transaction(conn, true);
  std::vector<std::string> rowids;
  for (const auto& row : rows) {
    KORVAL_TRY_ASSIGN(values, insert_values(s, row));
    // One statement per row, each returning the rowids it wrote.
    KORVAL_TRY_ASSIGN(written, run_texts(conn, sql::build_insert(s.table, values, upsert)));
    // A conflicting row that is not the caller's is left alone by the upsert;
    // say so rather than report success.
    if (written.empty() && upsert && upsert->resolution == Resolution::merge_duplicates)
      return errors::row_security(s.table.name, false);
    rowids.insert(rowids.end(), written.begin(), written.end());
  }
  // The policy is checked once, over every row of the request.
  KORVAL_TRY(check_written_rows(s, rowids));
  // Inserts answer 201 with or without a body, and never give a range start.
  return finish_write(s, transaction, rowids, nullptr, 201, 201, "*");
}

// A root-level condition is required; order or limit alone does not count.
bool has_root_filter(const ApiRequest& request) {
  for (const auto& level : request.levels)
    if (level.path.empty() && !level.conditions.empty()) return true;
  return false;
}

// Filters, order and limit of the root level, plus the write policy, on t0.
Result<db::SqlFragment> write_where(const Stage& s) {
  // The policy predicate always comes first, so a write can never reach rows it excludes even
  // without other conditions.
  db::SqlFragment where;
  where.append("(").append(s.ctx.policies.predicate(*s.ctx.schema, s.table.name, "t0", s.plan_ctx.auth, policy::Access::write));
  where.append(")");
  if (s.plan.options) {
    KORVAL_TRY_ASSIGN(conditions, sql::build_conditions(s.table, "t0", s.plan.options->conditions));
    where.append(" AND (").append(conditions).append(")");
    // LIMIT and OFFSET go into the same fragment only when a limit was given; the offset then
    // defaults to 0.
    if (s.plan.options->limit) {
      where.append(" LIMIT ").bind(*s.plan.options->limit);
      where.append(" OFFSET ").bind(s.plan.options->offset.value_or(0));
    }
  }
  return where;
}

Result<http::Response> handle_update(const Stage& s, const std::string& raw_body) {
  if (s.plan_ctx.auth.anonymous()) return errors::permission_denied(s.table.name, true);
  // The filter requirement is checked before the body is even parsed.
  if (!has_root_filter(s.request)) return errors::filter_required();
  KORVAL_TRY_ASSIGN(body, parse_body(raw_body));
  if (!body.is_object()) return errors::invalid_body("Empty or invalid json");
  std::vector<sql::ColumnValue> values;
  for (const auto& item : body.items()) {
    // Keys outside columns= are silently skipped, not refused.
    if (s.request.columns && !contains(*s.request.columns, item.key())) continue;
    // A real column outside the allowed update columns is refused; an unknown key falls through to
    // column_not_found in typed_value.
    if (s.policy.update_columns && !contains(*s.policy.update_columns, item.key()) && s.table.find_column(item.key()))
      return errors::permission_denied(s.table.name, false);
    KORVAL_TRY_ASSIGN(value, typed_value(s.table, item.key(), item.value()));
    values.push_back(std::move(value));
  }
  // Rows that carry an update time get it stamped, as a trigger would.
  const auto* updated_at = s.table.find_column("updated_at");
  // Stamped only when something else changes and the body did not give updated_at itself.
  if (!values.empty() && updated_at && !body.contains("updated_at")) values.push_back({updated_at, now_timestamp()});

  auto& conn = s.ctx.database->connection();
  db::Transaction transaction(conn, true);
  std::vector<std::string> rowids;
  KORVAL_TRY_ASSIGN(where, write_where(s));
  if (values.empty()) {
    // Nothing to change: report the matching rows, as PostgREST does.
    db::SqlFragment select;
    select.append("SELECT t0.rowid FROM " + sql::quote_identifier(s.table.name) + " t0 WHERE ").append(where);
    KORVAL_TRY_ASSIGN(matched, run_texts(conn, select));
    rowids = std::move(matched);
  } else {
    KORVAL_TRY_ASSIGN(written, run_texts(conn, sql::build_update(s.table, values, where)));
    rowids = std::move(written);
  }
  KORVAL_TRY(check_written_rows(s, rowids));
  // E.g. 3 updated rows give "0-2"; none gives "*".
  std::string range = rowids.empty() ? "*" : "0-" + std::to_string(rowids.size() - 1);
  // 204 without a body, 200 with the updated rows.
  return finish_write(s, transaction, rowids, nullptr, 204, 200, range);
}

Result<http::Response> handle_delete(const Stage& s) {
  // Anonymous callers and tables without a delete policy are refused.
  if (s.plan_ctx.auth.anonymous() || !s.policy.delete_) return errors::permission_denied(s.table.name, s.plan_ctx.auth.anonymous());
  if (!has_root_filter(s.request)) return errors::filter_required();
  auto& conn = s.ctx.database->connection();
  db::Transaction transaction(conn, true);
  KORVAL_TRY_ASSIGN(where, write_where(s));
  // The rows are read before they go, when the client wants them back.
  std::vector<std::string> before;
  // The rowids are selected with the same where clause the delete will use, inside the same
  // transaction.
  if (s.request.prefer.return_ == ReturnPreference::representation) {
    db::SqlFragment select;
    select.append("SELECT t0.rowid FROM " + sql::quote_identifier(s.table.name) + " t0 WHERE ").append(where);
    KORVAL_TRY_ASSIGN(ids, run_texts(conn, select));
    KORVAL_TRY_ASSIGN(rows, read_back(s, ids));
    before = std::move(rows);
  }
  KORVAL_TRY_ASSIGN(rowids, run_texts(conn, sql::build_delete(s.table, where)));
  // before is passed even when empty; finish_write only uses it under return=representation.
  return finish_write(s, transaction, rowids, &before, 204, 200, "*");
}

Result<http::Response> handle(const http::Request& http_request, const std::string& table_name,
                              const policy::AuthContext& auth, const app::ServerContext& ctx) {
  KORVAL_TRY_ASSIGN(method, method_of(http_request.method));
  bool is_read = method == Method::get || method == Method::head;
  std::string cache_key;
  if (is_read) {
    cache_key = read_cache_key(http_request, table_name, auth);
    auto& cache = prepared_reads();
    // A hit answers from the stored statements with no parse, plan or policy check.
    if (auto hit = cache.find(cache_key); hit != cache.end()) return respond_read(ctx, hit->second, method == Method::head);
  }
  RequestHeaders headers{http_request.header("accept"), http_request.joined_header("prefer"),
                         http_request.header("accept-profile"), http_request.header("content-profile")};
  KORVAL_TRY_ASSIGN(request, parse_api_request(method, table_name, decode_query_string(http_request.query), headers));
  PlanContext plan_ctx{*ctx.schema, ctx.policies, auth};
  KORVAL_TRY_ASSIGN(table, exposed_table(plan_ctx, table_name));
  const auto& policy = *ctx.policies.find(table_name);
  // Only anonymous reads are checked here; the write handlers refuse anonymous callers themselves.
  if (auth.anonymous() && (method == Method::get || method == Method::head)) {
    if (!policy.anon_select) return errors::permission_denied(table_name, true);
    KORVAL_TRY(check_anonymous_filters(request, policy, table_name));
  }
  // The plan is built for writes too; write_where takes its root options and read_back its embeds.
  KORVAL_TRY_ASSIGN(plan, plan_read(plan_ctx, request, *table));
  Stage stage{request, plan, *table, policy, plan_ctx, ctx};
  switch (method) {
    case Method::get:
    case Method::head: {
      KORVAL_TRY_ASSIGN(read, prepare_read(stage));
      auto& cache = prepared_reads();
      if (cache.size() >= kPreparedReads) cache.clear();
      // The key was missed earlier on this thread, so emplace inserts a new entry rather than
      // finding an old one.
      const auto& kept = cache.emplace(cache_key, std::move(read)).first->second;
      return respond_read(ctx, kept, method == Method::head);
    }
    case Method::post: return handle_insert(stage, http_request.body);
    case Method::patch: return handle_update(stage, http_request.body);
    case Method::delete_: return handle_delete(stage);
    // PUT parses and plans like the others but is refused here.
    case Method::put: return errors::method_not_allowed("PUT");
  }
  return errors::method_not_allowed(http_request.method);
}

}  // namespace

http::Response error_response(const ApiError& error) {
  auto response = http::json_response(error.status, error.to_json().dump());
  // Only a 401 carries the Bearer challenge header.
  if (error.status == 401) response.set("WWW-Authenticate", "Bearer");
  return response;
}

http::Response handle_table_request(const http::Request& request, const std::string& table,
                                    const policy::AuthContext& auth, const app::ServerContext& ctx) {
  try {
    auto result = handle(request, table, auth, ctx);
    if (result.ok()) return std::move(result).value();
    return error_response(result.error());
  } catch (const std::exception& e) {
    observe::log(observe::Level::error, std::string("rest: ") + e.what());
    return error_response(errors::internal("internal error"));
  }
}

}  // namespace korval::rest
