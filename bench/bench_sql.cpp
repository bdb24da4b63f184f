// korval-bench-sql: the cost of the sales list page inside one process, with no
// HTTP. The SQL is built by the server's own parser, planner and SQL builder
// and run on a connection opened as the server opens it, so it is the exact
// work the server does per request; the whole handler (token check included)
// and its stages are timed too, to show where a request's time goes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/context.hpp"
#include "app/router.hpp"
#include "auth/jwt.hpp"
#include "auth/request_auth.hpp"
#include "common/time.hpp"
#include "db/database.hpp"
#include "observe/log.hpp"
#include "rest/api_request.hpp"
#include "rest/read_plan.hpp"
#include "sql/read_query.hpp"

namespace {

using namespace korval;
using Clock = std::chrono::steady_clock;

const char* kTable = "sales";
const char* kQuery = "select=*,clients(name)&order=sale_date.desc&offset=0&limit=10";

struct Settings {
  std::string dir;
  std::string email = "user000@bench.local";
  int runs = 3000;
  double max_seconds = 4.0;  // per measurement, whichever comes first
  int cores = 2;
  std::string figures_file;
};

struct Timing {
  double median_us = 0, p99_us = 0, mean_us = 0;
  int runs = 0;
};

// Runs `body` `warmup` times, then up to settings.runs times within
// settings.max_seconds, and summarises the per-call times.
Timing measure(const Settings& settings, const std::function<void()>& body) {
  for (int i = 0; i < 50; ++i) body();
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(settings.runs));
  auto deadline = Clock::now() + std::chrono::duration<double>(settings.max_seconds);
  while (static_cast<int>(samples.size()) < settings.runs && Clock::now() < deadline) {
    auto start = Clock::now();
    body();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  Timing t;
  t.runs = static_cast<int>(samples.size());
  t.median_us = samples[samples.size() / 2];
  t.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  t.mean_us = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
  return t;
}

template <typename T>
T must(Result<T> result, const char* what) {
  if (!result.ok()) throw std::runtime_error(std::string(what) + ": " + result.error().to_json().dump());
  return std::move(result).value();
}

// What the server would run for this page, for this caller.
sql::ReadQueries page_queries(const app::ServerContext& ctx, const policy::AuthContext& auth, bool count) {
  rest::RequestHeaders headers;
  if (count) headers.prefer = "count=exact";
  auto request = must(rest::parse_api_request(rest::Method::get, kTable, rest::decode_query_string(kQuery), headers),
                      "parse");
  rest::PlanContext plan_ctx{*ctx.schema, ctx.policies, auth};
  const auto* table = must(rest::exposed_table(plan_ctx, kTable), "table");
  auto plan = must(rest::plan_read(plan_ctx, request, *table), "plan");
  return must(sql::build_read(plan_ctx, plan, ctx.config.max_rows), "build");
}

// The statements of one page, run as the handler runs them: a read
// transaction, the rows, then the count when asked for.
std::size_t run_page(db::Connection& conn, const sql::ReadQueries& q, bool count) {
  db::Transaction transaction(conn, false);
  std::vector<std::string> rows;
  db::SqliteFailure failure;
  if (!db::query_texts(conn, q.rows, rows, failure)) throw std::runtime_error("rows: " + failure.message);
  if (count) {
    std::int64_t total = 0;
    if (!db::query_int(conn, q.count, total, failure)) throw std::runtime_error("count: " + failure.message);
  }
  transaction.rollback();
  return rows.size();
}

void print_plan(db::Connection& conn, const char* label, const db::SqlFragment& q) {
  std::printf("%s\n  %s\n", label, q.sql.c_str());
  auto& stmt = conn.prepare("EXPLAIN QUERY PLAN " + q.sql);
  stmt.bind_all(q.params);
  db::SqliteFailure failure;
  while (stmt.step(failure)) std::printf("  plan: %s\n", std::string(stmt.column_text(3)).c_str());
}

http::Request page_request(const std::string& token, bool count) {
  http::Request r;
  r.method = "GET";
  r.path = std::string("/rest/v1/") + kTable;
  r.query = kQuery;
  r.peer = "127.0.0.1";
  r.headers = {{"host", "127.0.0.1"}, {"authorization", "Bearer " + token}, {"accept", "application/json"}};
  if (count) r.headers.emplace_back("prefer", "count=exact");
  return r;
}

// The id of the benchmark's account, made by korval-bench-data.
std::string account_id(db::Connection& conn, const std::string& email) {
  db::SqlFragment q;
  q.append("SELECT id FROM auth_users WHERE email = ").bind(email);
  std::vector<std::string> ids;
  db::SqliteFailure failure;
  if (!db::query_texts(conn, q, ids, failure) || ids.empty())
    throw std::runtime_error("no account " + email + ": run korval-bench-data first");
  return ids.front();
}

// A user's access token, signed with the data folder's secret as the server signs them.
std::string access_token(const app::ServerContext& ctx, const std::string& user_id, const std::string& email) {
  std::int64_t now = now_micros() / 1000000;
  nlohmann::json claims = {{"aud", "authenticated"}, {"sub", user_id}, {"email", email},
                           {"role", "authenticated"}, {"iat", now},     {"exp", now + 3600}};
  return auth::sign_jwt(claims, ctx.jwt_secret);
}

int usage() {
  std::cerr << "usage: korval-bench-sql --data DIR [--email E] [--runs N] [--seconds S] [--cores C] [--figures FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--data") s.dir = next();
      else if (arg == "--email") s.email = next();
      else if (arg == "--runs") s.runs = std::stoi(next());
      else if (arg == "--seconds") s.max_seconds = std::stod(next());
      else if (arg == "--cores") s.cores = std::stoi(next());
      else if (arg == "--figures") s.figures_file = next();
      else return usage();
    } catch (const std::exception&) {
      return usage();
    }
  }
  if (s.dir.empty() || s.runs < 1) return usage();

  try {
    app::Config config;
    config.data_dir = s.dir;
    config.log_level = "warn";  // as run.sh starts the server: no line per request
    observe::set_level(config.log_level);
    auto ctx = app::open_context(config);
    auto& conn = ctx->database->connection();

    std::string user_id = account_id(conn, s.email);
    std::string token = access_token(*ctx, user_id, s.email);
    policy::AuthContext auth;
    auth.role = policy::Role::authenticated;
    auth.user_id = user_id;
    auth.email = s.email;

    auto with_count = page_queries(*ctx, auth, true);
    auto without_count = page_queries(*ctx, auth, false);
    print_plan(conn, "rows query:", with_count.rows);
    print_plan(conn, "count query:", with_count.count);
    std::size_t page_rows = run_page(conn, with_count, true);
    std::printf("page: %zu rows for %s\n\n", page_rows, s.email.c_str());
    if (page_rows == 0) throw std::runtime_error("the page is empty: was the data generated?");

    app::Router router(*ctx);
    auto request_count = page_request(token, true);
    auto request_plain = page_request(token, false);
    if (router.handle(request_count).status != 206) throw std::runtime_error("the handler did not answer 206");

    struct Row {
      const char* key;
      const char* label;
      Timing t;
    };
    std::vector<Row> rows;
    // (a) the raw SQL, statements already prepared and cached as in the server.
    rows.push_back({"sql_count", "SQL, rows + count", measure(s, [&] { run_page(conn, with_count, true); })});
    rows.push_back({"sql_nocount", "SQL, rows only", measure(s, [&] { run_page(conn, without_count, false); })});
    // The whole handler as the HTTP layer calls it: token, parse, plan, SQL, answer.
    rows.push_back({"handler_count", "handler, with count", measure(s, [&] { router.handle(request_count); })});
    rows.push_back({"handler_nocount", "handler, no count", measure(s, [&] { router.handle(request_plain); })});
    // Its stages alone, to see what the handler adds to the SQL.
    rows.push_back({"stage_auth", "stage: token check", measure(s, [&] { (void)auth::authenticate(request_plain, *ctx); })});
    rows.push_back({"stage_build", "stage: parse+plan+SQL text", measure(s, [&] { page_queries(*ctx, auth, true); })});

    std::printf("%-28s %8s %10s %10s %10s %14s\n", "in-process, per request", "runs", "median us", "p99 us",
                "mean us", "req/s ceiling");
    for (const auto& row : rows) {
      std::printf("%-28s %8d %10.1f %10.1f %10.1f %14.0f\n", row.label, row.t.runs, row.t.median_us, row.t.p99_us,
                  row.t.mean_us, s.cores * 1e6 / row.t.median_us);
    }
    std::printf("(ceiling: %d cores kept busy at the median time per request)\n", s.cores);

    if (!s.figures_file.empty()) {
      std::ofstream out(s.figures_file);
      for (const auto& row : rows) {
        out << row.key << "_median_us=" << row.t.median_us << "\n"
            << row.key << "_p99_us=" << row.t.p99_us << "\n"
            << row.key << "_mean_us=" << row.t.mean_us << "\n";
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korval-bench-sql: " << e.what() << "\n";
    return 1;
  }
}
