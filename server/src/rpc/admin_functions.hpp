// The platform administrator's functions: account figures, the paged account
// list, and the role and activation switches. Super-administrators only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/context.hpp"
#include "common/result.hpp"
#include "policy/auth_context.hpp"
#include "schema/pg_type.hpp"

namespace korval::rpc {

struct Parameter {
  std::string name;
  schema::PgType type;
  bool required = true;
};

// Null result means "void": the answer is 204 with no body.
using FunctionBody = std::function<Result<nlohmann::json>(const nlohmann::json& args, const policy::AuthContext& auth,
                                                          const app::ServerContext& ctx)>;

struct Function {
  std::string name;
  std::vector<Parameter> parameters;
  FunctionBody body;
};

const std::vector<Function>& admin_functions();

}  // namespace korval::rpc
