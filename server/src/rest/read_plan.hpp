// The read plan: an ApiRequest's select tree resolved against the schema.
// Every column and relationship named by the request is checked here, so the
// SQL layer only ever sees names that exist.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "policy/policy.hpp"
#include "rest/api_request.hpp"
#include "schema/schema_cache.hpp"

namespace korval::rest {

struct OutputField {
  std::string key;                          // JSON key in the row object
  const schema::Column* column = nullptr;   // a column, or null for an embed
  std::vector<std::string> json_path;
  bool json_path_as_text = false;
  int child = -1;                           // index into ReadNode::children
};

struct ReadNode {
  const schema::Table* table = nullptr;
  std::string alias;                        // t0, t1, ... in the SQL
  std::string key;                          // the embed's JSON key in its parent
  std::vector<OutputField> fields;
  std::vector<ReadNode> children;
  schema::Relationship relationship;        // how a child joins its parent
  bool inner = false;
  const EmbedOptions* options = nullptr;    // filters, order, paging of this level
};

struct PlanContext {
  const schema::SchemaCache& schema;
  const policy::PolicySet& policies;
  const policy::AuthContext& auth;
};

// Resolves the select tree of `request` on `table`; options of request.levels
// are attached to their node (PGRST108 when a level names no embed).
Result<ReadNode> plan_read(const PlanContext& ctx, const ApiRequest& request, const schema::Table& table);

// The table behind /rest/v1/<name>, if the policies expose it (404 otherwise).
Result<const schema::Table*> exposed_table(const PlanContext& ctx, const std::string& name);

}  // namespace korval::rest
