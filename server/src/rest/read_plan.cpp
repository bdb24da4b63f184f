/*
 * Turns a parsed select tree into a ReadNode tree checked against the schema and the table
 * policies. plan_read builds one Planner, whose plan_node expands stars to visible columns, looks
 * up named columns, and resolves each embed to exactly one relationship before recursing into the
 * target table. Every node takes its alias from a counter shared by the whole plan. Only after the
 * full tree exists does attach_options walk each request level's path by embed key and hang that
 * level's options on the node it reaches.
 */
#include "rest/read_plan.hpp"

#include <algorithm>

namespace korval::rest {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

class Planner {
 public:
  Planner(const PlanContext& ctx, const ApiRequest& request) : ctx_(ctx), request_(request) {}

  Result<ReadNode> plan_node(const schema::Table& table, const std::vector<SelectItem>& items) {
    ReadNode node;
    node.table = &table;
    // Aliases follow the order nodes are started, depth first: the root is t0, its first embed t1,
    // that embed's first nested embed t2, and only then the root's second embed.
    node.alias = "t" + std::to_string(next_alias_++);
    const auto* policy = ctx_.policies.find(table.name);
    // A table without a policy entry is reported as not found, not forbidden, so unexposed tables
    // look absent.
    if (!policy) return errors::table_not_found(table.name);
    // Anonymous callers need an anon_select rule on every table in the plan, embeds included;
    // add_star and add_column dereference anon_select only after this check has passed.
    if (ctx_.auth.anonymous() && !policy->anon_select) return errors::permission_denied(table.name, true);

    // An empty select list is planned like a single "*".
    if (items.empty()) {
      add_star(node, *policy);
      return node;
    }
    for (const auto& item : items) {
      if (std::holds_alternative<StarSelect>(item.value)) {
        add_star(node, *policy);
      } else if (const auto* column = std::get_if<ColumnSelect>(&item.value)) {
        KORVAL_TRY(add_column(node, *policy, *column));
      } else {
        KORVAL_TRY(add_embed(node, std::get<EmbedSelect>(item.value)));
      }
    }
    return node;
  }

  Status attach_options(ReadNode& root) {
    for (const auto& level : request_.levels) {
      // Each level's path starts at the root and moves one child per step, matching the embed key,
      // which is the alias if given, else the relation name.
      ReadNode* node = &root;
      for (const auto& step : level.path) {
        auto found = std::find_if(node->children.begin(), node->children.end(),
                                  [&](const ReadNode& child) { return child.key == step; });
        if (found == node->children.end()) return errors::not_embedded(step);
        node = &*found;
      }
      // The node keeps a pointer into request_.levels, so the plan is usable only while the
      // ApiRequest lives; if two levels name the same path, the later one wins.
      node->options = &level;
    }
    return ok_status();
  }

 private:
  void add_star(ReadNode& node, const policy::TablePolicy& policy) {
    for (const auto& column : node.table->columns) {
      // For anonymous callers a star silently skips columns outside the anonymous list, whereas
      // naming such a column in add_column fails the request.
      if (ctx_.auth.anonymous() && !contains(policy.anon_select->columns, column.name)) continue;
      node.fields.push_back(OutputField{column.name, &column, {}, false, -1});
    }
  }

  Status add_column(ReadNode& node, const policy::TablePolicy& policy, const ColumnSelect& select) {
    const auto* column = node.table->find_column(select.name);
    if (!column) return errors::unknown_column(node.table->name, select.name);
    if (ctx_.auth.anonymous() && !contains(policy.anon_select->columns, select.name))
      return errors::permission_denied(node.table->name, true);
    OutputField field;
    field.column = column;
    field.json_path = select.json_path;
    field.json_path_as_text = select.json_path_as_text;
    // Key is the alias if given, else the last JSON path key, else the column name; for example
    // "data->a->>b" gets the key "b".
    field.key = select.alias ? *select.alias : (select.json_path.empty() ? select.name : select.json_path.back());
    node.fields.push_back(std::move(field));
    return ok_status();
  }

  Status add_embed(ReadNode& node, const EmbedSelect& embed) {
    if (embed.spread) return errors::parse_error("select", "spread embeds are not supported", embed.relation);
    auto candidates = ctx_.schema.find_relationships(*node.table, embed.relation, embed.hint);
    // Only tables the policies expose can be embedded.
    std::erase_if(candidates, [&](const schema::Relationship& rel) { return !ctx_.policies.find(rel.target->name); });
    if (candidates.empty()) {
      return errors::relation_not_found(node.table->name, embed.relation, ctx_.schema.closest_table(embed.relation));
    }
    // More than one candidate gives 300 with PGRST201 and one detail entry per candidate, while
    // the hint names only the first two.
    if (candidates.size() > 1) {
      ApiError e = errors::relation_not_found(node.table->name, embed.relation, std::nullopt);
      e.status = 300;
      e.code = "PGRST201";
      e.message = "Could not embed because more than one relationship was found for '" + node.table->name +
                  "' and '" + embed.relation + "'";
      e.details = nlohmann::json::array();
      for (const auto& rel : candidates)
        e.details.push_back({{"cardinality", rel.to_many() ? "one-to-many" : "many-to-one"},
                             {"relationship", rel.fk->name}});
      e.hint = "Try changing '" + embed.relation + "' to one of the following: '" + embed.relation + "!" +
               candidates[0].fk->name + "', '" + embed.relation + "!" + candidates[1].fk->name + "'.";
      return e;
    }
    // The child is planned recursively with the same Planner, so it draws the next aliases and any
    // error in it aborts the whole plan.
    KORVAL_TRY_ASSIGN(child, plan_node(*candidates.front().target, embed.items));
    child.relationship = candidates.front();
    child.inner = embed.inner;
    child.key = embed.alias ? *embed.alias : embed.relation;
    // The index is read before the push, so it equals the position the child is about to take in
    // children.
    node.fields.push_back(OutputField{child.key, nullptr, {}, false, static_cast<int>(node.children.size())});
    node.children.push_back(std::move(child));
    return ok_status();
  }

  const PlanContext& ctx_;
  const ApiRequest& request_;
  int next_alias_ = 0;
};

}  // namespace

Result<const schema::Table*> exposed_table(const PlanContext& ctx, const std::string& name) {
  const auto* table = ctx.schema.find_table(name);
  // A missing schema table and a missing policy entry give the same not-found error.
  if (!table || !ctx.policies.find(name)) return errors::table_not_found(name);
  return table;
}

Result<ReadNode> plan_read(const PlanContext& ctx, const ApiRequest& request, const schema::Table& table) {
  Planner planner(ctx, request);
  KORVAL_TRY_ASSIGN(root, planner.plan_node(table, request.select));
  // Options come after planning because level paths are matched against embed keys that exist only
  // once the tree is built.
  KORVAL_TRY(planner.attach_options(root));
  return root;
}

}  // namespace korval::rest
