/*
 * Implements four administrator RPC functions and the table that registers them by name with their
 * declared parameters. Every body first calls require_admin. The two readers run one bound SQL
 * query over auth_users and return the rows gathered by json_rows as a JSON array. The two
 * switches share switch_target, which rejects the caller's own account and unknown ids before
 * anything is written; they then change one account flag, commit, and return JSON null, which the
 * caller answers as void.
 */
#include "rpc/admin_functions.hpp"

#include "auth/account_store.hpp"
#include "auth/sessions.hpp"
#include "common/time.hpp"
#include "db/database.hpp"

namespace korval::rpc {
namespace {

using nlohmann::json;

constexpr std::int64_t kMaxPageSize = 100;

Status require_admin(const std::string& function, const policy::AuthContext& auth) {
  // Only an authenticated caller with super_admin passes; an anonymous caller gets 401 and anyone
  // else 403, both with SQLSTATE 42501.
  if (auth.role == policy::Role::authenticated && auth.super_admin) return ok_status();
  return errors::make(auth.anonymous() ? 401 : 403, "42501", "permission denied for function " + function);
}

Result<json> json_rows(const app::ServerContext& ctx, const db::SqlFragment& q) {
  std::vector<json> rows;
  db::SqliteFailure failure;
  // A database failure is turned into an API error instead of returning partial rows.
  if (!db::query_json(ctx.database->connection(), q, rows, failure)) return db::sqlite_error_to_api(failure);
  return json(rows);
}

Result<json> dashboard_stats(const json&, const policy::AuthContext& auth, const app::ServerContext& ctx) {
  KORVAL_TRY(require_admin("get_admin_dashboard_stats", auth));
  // The cutoff is thirty days of microseconds, 30 × 86400 × 1,000,000 = 2,592,000,000,000, before
  // now, bound as a parameter rather than spliced into the SQL.
  std::string since = format_timestamp(now_micros() - 30LL * 86400 * 1000000);
  db::SqlFragment q;
  // An aggregate without GROUP BY yields one row, so the answer is an array holding a single
  // statistics object.
  q.append("SELECT json_object('total_users', count(*), 'new_users_last_30_days', coalesce(sum(created_at >= ")
      .bind(since)
      .append("), 0), 'active_users', coalesce(sum(is_active = 1), 0), 'inactive_users', coalesce(sum(is_active = 0), 0)) "
              "FROM auth_users");
  return json_rows(ctx, q);
}

Result<json> list_users(const json& args, const policy::AuthContext& auth, const app::ServerContext& ctx) {
  KORVAL_TRY(require_admin("get_all_users_with_subscriptions", auth));
  // Page is floored at 1 and size clamped to 1..100; for example page_num 3 with page_size 500
  // gives size 100 and offset 200.
  std::int64_t page = std::max<std::int64_t>(1, args.value("page_num", std::int64_t{1}));
  std::int64_t size = std::clamp<std::int64_t>(args.value("page_size", std::int64_t{10}), 1, kMaxPageSize);
  db::SqlFragment q;
  q.append("SELECT json_object('id', id, 'email', email, 'created_at', created_at, "
           "'is_super_admin', json(CASE WHEN is_super_admin THEN 'true' ELSE 'false' END), "
           "'is_active', json(CASE WHEN is_active THEN 'true' ELSE 'false' END), "
           "'total_count', (SELECT count(*) FROM auth_users)) FROM auth_users ORDER BY created_at DESC, id LIMIT ")
      .bind(size).append(" OFFSET ").bind((page - 1) * size);
  return json_rows(ctx, q);
}

// The target account, after the checks both switches share.
Result<auth::Account> switch_target(const json& args, const policy::AuthContext& auth, const app::ServerContext& ctx,
                                    const char* own_account_message) {
  std::string target = args.value("target_user_id", "");
  // A missing target_user_id becomes an empty string, and the own-account check runs before the
  // lookup.
  if (target == auth.user_id) return errors::make(400, "P0001", own_account_message);
  auto account = auth::find_account_by_id(ctx.database->connection(), target);
  if (!account) return errors::make(404, "P0002", "Utilisateur introuvable.");
  return *account;
}

Result<json> set_super_admin(const json& args, const policy::AuthContext& auth, const app::ServerContext& ctx) {
  KORVAL_TRY(require_admin("set_user_super_admin_status", auth));
  KORVAL_TRY_ASSIGN(account, switch_target(args, auth, ctx, "Vous ne pouvez pas modifier votre propre rôle."));
  bool is_admin = args.value("is_admin", false);
  // Only removal is refused for the account whose email equals the configured admin_email;
  // granting the role is always allowed.
  if (!is_admin && account.email == ctx.config.admin_email)
    return errors::make(400, "P0001", "Le rôle de l'administrateur désigné par la configuration du serveur ne peut pas être retiré.");
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  KORVAL_TRY(auth::set_flag(conn, account.id, "is_super_admin", is_admin));
  db::SqliteFailure failure;
  // The flag change takes effect only if the commit succeeds; a failed commit becomes an API
  // error.
  if (!transaction.commit(failure)) return db::sqlite_error_to_api(failure);
  return json(nullptr);
}

Result<json> set_activation(const json& args, const policy::AuthContext& auth, const app::ServerContext& ctx) {
  KORVAL_TRY(require_admin("toggle_user_activation", auth));
  KORVAL_TRY_ASSIGN(account, switch_target(args, auth, ctx, "Vous ne pouvez pas désactiver votre propre compte."));
  bool active = args.value("is_active", true);
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  KORVAL_TRY(auth::set_flag(conn, account.id, "is_active", active));
  // A deactivated account is signed out everywhere: its refresh tokens stop working.
  if (!active) KORVAL_TRY(auth::end_sessions(conn, account.id, "", auth::LogoutScope::global));
  db::SqliteFailure failure;
  if (!transaction.commit(failure)) return db::sqlite_error_to_api(failure);
  return json(nullptr);
}

}  // namespace

const std::vector<Function>& admin_functions() {
  using schema::PgType;
  // Built once on first call; parameters are required unless marked false, so only the paging
  // arguments may be omitted.
  static const std::vector<Function> all = {
      {"get_admin_dashboard_stats", {}, dashboard_stats},
      {"get_all_users_with_subscriptions",
       {{"page_num", PgType::integer, false}, {"page_size", PgType::integer, false}},
       list_users},
      {"set_user_super_admin_status", {{"target_user_id", PgType::uuid}, {"is_admin", PgType::boolean}}, set_super_admin},
      {"toggle_user_activation", {{"target_user_id", PgType::uuid}, {"is_active", PgType::boolean}}, set_activation},
  };
  return all;
}

}  // namespace korval::rpc
