/*
 * Loads per-table access rules from JSON and turns them into SQL conditions for one caller.
 * from_json reads each entry under "tables" into a TablePolicy keyed by table name, and find looks
 * one up. predicate builds a fragment that is "1" (allow), "0" (deny), an owner-column comparison
 * with the user id bound, or an EXISTS subquery that follows a through column to a head table and
 * applies that table's rule again.
 */
#include "policy/policy.hpp"

#include <stdexcept>

namespace korval::policy {
namespace {

std::vector<std::string> string_list(const nlohmann::json& node, const char* key) {
  std::vector<std::string> out;
  // A missing key gives an empty list; a present value that is not an array of strings makes get
  // throw.
  if (node.contains(key)) out = node.at(key).get<std::vector<std::string>>();
  return out;
}

}  // namespace

PolicySet PolicySet::from_json(const nlohmann::json& document) {
  PolicySet set;
  for (const auto& [table, node] : document.at("tables").items()) {
    TablePolicy p;
    if (node.contains("owner")) p.owner = node.at("owner").get<std::string>();
    if (node.contains("through"))
      p.through = Through{node.at("through").at("column").get<std::string>(),
                          node.at("through").at("table").get<std::string>()};
    p.insert = node.value("insert", true);
    p.delete_ = node.value("delete", true);
    if (node.contains("update_columns")) p.update_columns = string_list(node, "update_columns");
    if (node.contains("anon_select")) {
      const auto& anon = node.at("anon_select");
      p.anon_select = AnonSelect{string_list(anon, "columns"), string_list(anon, "filters"),
                                 string_list(anon, "eq_required")};
    }
    // Each table needs owner or through; one entry with neither makes the whole load throw.
    if (!p.owner && !p.through) throw std::runtime_error("policy for " + table + " names no owner");
    set.tables_.emplace(table, std::move(p));
  }
  return set;
}

const TablePolicy* PolicySet::find(const std::string& table) const {
  auto found = tables_.find(table);
  return found == tables_.end() ? nullptr : &found->second;
}

db::SqlFragment PolicySet::predicate(const schema::SchemaCache& schema, const std::string& table,
                                     const std::string& alias, const AuthContext& auth, Access access,
                                     int depth) const {
  const TablePolicy* p = find(table);
  db::SqlFragment out;
  // A table with no policy matches no rows, so an unlisted table stays closed.
  if (!p) return out.append("0");
  if (auth.role == Role::service) return out.append("1");
  // Anonymous callers may read only tables that have anon_select, and may never write.
  if (auth.anonymous()) return out.append(access == Access::read && p->anon_select ? "1" : "0");
  // The super-administrator bypasses only reads; writes still go through the owner or through rule
  // below.
  if (access == Access::read && auth.super_admin) return out.append("1");
  if (p->owner) {
    out.append(alias + ".\"" + *p->owner + "\" = ");
    // The user id is bound rather than spliced into the SQL text.
    return out.bind(auth.user_id);
  }
  // A line table: its head row must pass the head table's rule.
  const schema::Table* head = schema.find_table(p->through->table);
  // Depth is capped so that through chains, including cycles between policies, end in a deny:
  // depth 5 yields "0". A head table with a composite or missing key also denies.
  if (!head || head->primary_key.size() != 1 || depth > 4) return out.append("0");
  // Each level gets its own alias (h0, h1, …), so a nested subquery never shadows the alias of the
  // level around it.
  std::string head_alias = "h" + std::to_string(depth);
  out.append("EXISTS (SELECT 1 FROM \"" + head->name + "\" " + head_alias + " WHERE " + head_alias + ".\"" +
             head->primary_key.front() + "\" = " + alias + ".\"" + p->through->column + "\" AND ");
  out.append(predicate(schema, head->name, head_alias, auth, access, depth + 1));
  return out.append(")");
}

}  // namespace korval::policy
