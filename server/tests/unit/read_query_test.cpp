// The SQL built for reads, run against the real schema in an in-memory
// database with a small fixture: what each query shape returns, that values
// never reach the SQL text, and that each user sees only their rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "db/migrations.hpp"
#include "policy/policy.hpp"
#include "rest/api_request.hpp"
#include "rest/read_plan.hpp"
#include "schema/schema_cache.hpp"
#include "sql/read_query.hpp"

namespace korval {
namespace {

using nlohmann::json;

// User ids that match the auth_users rows in the fixture script below.
constexpr const char* kAwa = "11111111-1111-4111-8111-111111111111";
constexpr const char* kBinta = "22222222-2222-4222-8222-222222222222";

class ReadQueryTest : public ::testing::Test {
 protected:
  // The guard makes the database be built once even though ReadShapes and ReadErrors each run this
  // as their own suite.
  static void SetUpTestSuite() {
    if (database) return;  // several suites share the one fixture database
    // A named in-memory URI with a shared cache, so every connection opened on this name sees the
    // same tables.
    database = new db::Database("file:read_query_test?mode=memory&cache=shared", 2048);
    database->migrate();
    // Awa owns two clients, one product, two sales and the only sale item; Binta owns one client
    // and one sale, so ownership decides what each read returns.
    database->connection().exec_script(std::string(R"sql(
      INSERT INTO auth_users (id, email) VALUES ('11111111-1111-4111-8111-111111111111', 'awa@test'),
                                                ('22222222-2222-4222-8222-222222222222', 'binta@test');
      INSERT INTO clients (id, user_id, name) VALUES
        ('c0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', 'Électricité Diallo'),
        ('c0000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', 'Awa Traoré'),
        ('c0000000-0000-4000-8000-000000000003', '22222222-2222-4222-8222-222222222222', 'Client de Binta');
      INSERT INTO products (id, user_id, name, is_sellable) VALUES
        ('p0000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', 'Savon', 1);
      INSERT INTO sales (id, user_id, client_id, sale_date, total_amount, status, due_date) VALUES
        ('50000000-0000-4000-8000-000000000001', '11111111-1111-4111-8111-111111111111', 'c0000000-0000-4000-8000-000000000001', '2025-01-01', 100, 'Payée', NULL),
        ('50000000-0000-4000-8000-000000000002', '11111111-1111-4111-8111-111111111111', 'c0000000-0000-4000-8000-000000000002', '2025-01-02', 200.5, 'En attente', '2025-02-01'),
        ('50000000-0000-4000-8000-000000000003', '22222222-2222-4222-8222-222222222222', 'c0000000-0000-4000-8000-000000000003', '2025-01-03', 300, 'Payée', NULL);
      INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES
        ('50000000-0000-4000-8000-000000000001', 'p0000000-0000-4000-8000-000000000001', 2, 50);
    )sql"));
    // Loaded after the migration and inserts, so the cache reflects the real schema.
    schema = schema::SchemaCache::load(database->connection());
    // The same embedded policy document the server uses, so row ownership here is what production
    // enforces.
    policies = new policy::PolicySet(policy::PolicySet::from_json(json::parse(db::embedded_policies())));
  }

  // An authenticated caller with the given id and no super_admin flag.
  static policy::AuthContext user(const char* id) {
    policy::AuthContext auth;
    auth.role = policy::Role::authenticated;
    auth.user_id = id;
    return auth;
  }

  // Runs GET /rest/v1/<table>?<query> as `auth`; the rows as JSON, or the error.
  static Result<json> read(const std::string& table, const std::string& query, const policy::AuthContext& auth,
                           sql::ReadQueries* built = nullptr) {
    // Runs the same chain as a GET: parse, check the table is exposed, plan, build SQL; each step
    // returns its error early, so tests can assert on codes.
    KORVAL_TRY_ASSIGN(request, rest::parse_api_request(rest::Method::get, table, rest::decode_query_string(query), {}));
    rest::PlanContext ctx{*schema, *policies, auth};
    KORVAL_TRY_ASSIGN(table_schema, rest::exposed_table(ctx, table));
    KORVAL_TRY_ASSIGN(plan, rest::plan_read(ctx, request, *table_schema));
    KORVAL_TRY_ASSIGN(queries, sql::build_read(ctx, plan, std::nullopt));
    // The built SQL is handed back to tests that inspect its text or run its count query.
    if (built) *built = queries;
    std::vector<std::string> rows;
    db::SqliteFailure failure;
    // A database failure is mapped to an API error, as the server does.
    if (!db::query_texts(database->connection(), queries.rows, rows, failure)) return db::sqlite_error_to_api(failure);
    json out = json::array();
    // Each row comes back as one JSON text and is parsed for a structural comparison.
    for (const auto& row : rows) out.push_back(json::parse(row));
    return out;
  }

  static inline db::Database* database = nullptr;
  static inline std::shared_ptr<const schema::SchemaCache> schema;
  static inline policy::PolicySet* policies = nullptr;
};

// Each case is a table, a query string and the exact rows Awa should get.
struct ReadCase {
  const char* table;
  const char* query;
  const char* expected;  // JSON of the rows for Awa
};

class ReadShapes : public ReadQueryTest, public ::testing::WithParamInterface<ReadCase> {};

// Every case runs as Awa, so Binta's rows must never appear.
TEST_P(ReadShapes, ReturnTheExpectedRows) {
  const auto& c = GetParam();
  auto rows = read(c.table, c.query, user(kAwa));
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  EXPECT_EQ(rows.value(), json::parse(c.expected)) << c.query;
}

// Cases show: desc order puts 200.5 first; to-one embeds give objects, to-many give arrays; ilike
// with * matches "Électricité" case-insensitively while case-sensitive like does not; %25 decodes
// to a literal %; nullsfirst puts the null due_date first; in.() matches nothing; or/and nest; a
// timestamp compares against a date; !inner drops sales whose client fails the filter, while a
// plain embed keeps the sale with clients null; a stored 1 reads back as true.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadShapes,
    ::testing::Values(
        ReadCase{"sales", "select=total_amount&order=sale_date.desc", R"([{"total_amount":200.5},{"total_amount":100}])"},
        ReadCase{"sales", "select=sale_date,clients(name)&order=sale_date",
                 R"([{"sale_date":"2025-01-01","clients":{"name":"Électricité Diallo"}},{"sale_date":"2025-01-02","clients":{"name":"Awa Traoré"}}])"},
        ReadCase{"sales", "select=id,client:clients(name)&client_id=eq.c0000000-0000-4000-8000-000000000002",
                 R"([{"id":"50000000-0000-4000-8000-000000000002","client":{"name":"Awa Traoré"}}])"},
        ReadCase{"clients", "select=name,sales(total_amount,sale_items(quantity,product:products(name)))&order=name",
                 R"([{"name":"Awa Traoré","sales":[{"total_amount":200.5,"sale_items":[]}]},
                     {"name":"Électricité Diallo","sales":[{"total_amount":100,"sale_items":[{"quantity":2,"product":{"name":"Savon"}}]}]}])"},
        ReadCase{"clients", "select=name&name=ilike.*ÉLEC*", R"([{"name":"Électricité Diallo"}])"},
        ReadCase{"clients", "select=name&name=like.*elec*", R"([])"},
        ReadCase{"clients", "select=name&name=like.Awa_Tra%25", R"([{"name":"Awa Traoré"}])"},
        ReadCase{"sales", "select=status&order=due_date.asc.nullsfirst", R"([{"status":"Payée"},{"status":"En attente"}])"},
        ReadCase{"sales", "select=status&due_date=is.null", R"([{"status":"Payée"}])"},
        ReadCase{"sales", "select=status&due_date=not.is.null", R"([{"status":"En attente"}])"},
        ReadCase{"sales", "select=status&status=in.(Partiel,\"En attente\")", R"([{"status":"En attente"}])"},
        ReadCase{"sales", "select=status&status=in.()", R"([])"},
        ReadCase{"sales", "select=status&or=(total_amount.gt.150,and(status.eq.Payée,sale_date.lte.2025-01-01))&order=sale_date",
                 R"([{"status":"Payée"},{"status":"En attente"}])"},
        ReadCase{"sales", "select=status&sale_date=gte.2025-01-02T00:00:00Z", R"([{"status":"En attente"}])"},
        ReadCase{"sales", "select=sale_date&order=sale_date&offset=1&limit=5", R"([{"sale_date":"2025-01-02"}])"},
        ReadCase{"sales", "select=sale_date,clients!inner(name)&clients.name=eq.Awa Traoré",
                 R"([{"sale_date":"2025-01-02","clients":{"name":"Awa Traoré"}}])"},
        ReadCase{"sales", "select=sale_date,clients(name)&clients.name=eq.Awa Traoré&order=sale_date",
                 R"([{"sale_date":"2025-01-01","clients":null},{"sale_date":"2025-01-02","clients":{"name":"Awa Traoré"}}])"},
        ReadCase{"sales", "select=sale_date,clients(name)&order=clients(name).desc",
                 R"([{"sale_date":"2025-01-01","clients":{"name":"Électricité Diallo"}},{"sale_date":"2025-01-02","clients":{"name":"Awa Traoré"}}])"},
        ReadCase{"products", "select=is_sellable", R"([{"is_sellable":true}])"}));

TEST_F(ReadQueryTest, ValuesAreBoundNeverWrittenIntoTheSql) {
  sql::ReadQueries built;
  // The filter value carries a quote and a second statement; it must match nothing and leave the
  // SQL text without either.
  auto rows = read("clients", "select=name&name=eq.x'); DROP TABLE clients; --&or=(name.ilike.*'*)", user(kAwa), &built);
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows.value(), json::array());
  EXPECT_EQ(built.rows.sql.find("DROP"), std::string::npos);
  EXPECT_EQ(built.rows.sql.find("x'"), std::string::npos);
  // A later plain read still works, so the clients table survived.
  EXPECT_TRUE(read("clients", "select=name", user(kAwa)).ok());
}

TEST_F(ReadQueryTest, EachUserSeesOwnRowsAndLinesThroughOwnSales) {
  // Binta sees her one sale; its sale_items array is empty because the only item belongs to Awa's
  // sale.
  auto binta = read("sales", "select=total_amount,sale_items(quantity)", user(kBinta));
  ASSERT_TRUE(binta.ok());
  EXPECT_EQ(binta.value(), json::parse(R"([{"total_amount":300,"sale_items":[]}])"));
  // Sale items are visible only through the reader's own sales.
  EXPECT_EQ(read("sale_items", "select=quantity", user(kBinta)).value(), json::array());
  EXPECT_EQ(read("sale_items", "select=quantity", user(kAwa)).value(), json::parse(R"([{"quantity":2}])"));

  policy::AuthContext admin = user("33333333-3333-4333-8333-333333333333");
  admin.super_admin = true;
  // A super admin with an id that owns nothing still sees all three sales.
  EXPECT_EQ(read("sales", "select=id", admin).value().size(), 3u);
}

TEST_F(ReadQueryTest, CountIgnoresPagingButKeepsFiltersAndPolicy) {
  sql::ReadQueries built;
  // The limit of 1 must not shape the count; the filter and policy must.
  ASSERT_TRUE(read("sales", "select=id&limit=1&status=eq.Payée", user(kAwa), &built).ok());
  std::int64_t count = 0;
  db::SqliteFailure failure;
  ASSERT_TRUE(db::query_int(database->connection(), built.count, count, failure));
  // Two sales are "Payée", but Binta's is hidden by policy, so Awa's count is 1.
  EXPECT_EQ(count, 1);
}

struct ReadErrorCase {
  const char* table;
  const char* query;
  const char* code;
  int status;
};

class ReadErrors : public ReadQueryTest, public ::testing::WithParamInterface<ReadErrorCase> {};

// Each case must fail as Awa with both the given code and the given HTTP status.
TEST_P(ReadErrors, AreReportedWithTheirCode) {
  const auto& c = GetParam();
  auto rows = read(c.table, c.query, user(kAwa));
  ASSERT_FALSE(rows.ok()) << c.query;
  EXPECT_EQ(rows.error().code, c.code) << c.query;
  EXPECT_EQ(rows.error().status, c.status) << c.query;
}

// Unknown columns in select, filter or order give 42703; a misspelled embed gives PGRST200;
// filtering on an embed not selected gives PGRST108; ordering by a to-many embed gives PGRST118;
// an empty or "null" value for a typed column gives 22P02; auth_users is not exposed, so reading
// it is 42P01 with 404 and embedding it is PGRST200.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadErrors,
    ::testing::Values(ReadErrorCase{"sales", "select=nope", "42703", 400},
                      ReadErrorCase{"sales", "select=id&nope=eq.1", "42703", 400},
                      ReadErrorCase{"sales", "select=id&order=nope", "42703", 400},
                      ReadErrorCase{"sales", "select=*,clientz(name)", "PGRST200", 400},
                      ReadErrorCase{"sales", "select=*&clients.name=eq.x", "PGRST108", 400},
                      ReadErrorCase{"sales", "select=*,sale_items(*)&order=sale_items(quantity)", "PGRST118", 400},
                      ReadErrorCase{"sales", "select=id&total_amount=eq.", "22P02", 400},
                      ReadErrorCase{"sales", "select=id&client_id=eq.null", "22P02", 400},
                      ReadErrorCase{"auth_users", "select=*", "42P01", 404},
                      ReadErrorCase{"sales", "select=*,auth_users(*)", "PGRST200", 400}));

}  // namespace
}  // namespace korval
