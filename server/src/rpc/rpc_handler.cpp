/*
 * Serves calls to named server functions. call checks the method, gathers arguments from the query
 * string for GET and HEAD or from a JSON object body for POST, then searches the registered admin
 * functions by name. A function runs only when the argument names fit its parameters exactly;
 * otherwise the answer is function_not_found listing the given names. Arguments are converted to
 * the declared types before the body runs, and handle_rpc_request turns every error or exception
 * into an error response.
 */
#include "rpc/rpc_handler.hpp"

#include <set>

#include "common/json_body.hpp"
#include "observe/log.hpp"
#include "rest/api_request.hpp"
#include "rest/handler.hpp"
#include "rpc/admin_functions.hpp"

namespace korval::rpc {
namespace {

using nlohmann::json;

std::string joined(const std::set<std::string>& names) {
  std::string out;
  // The set keeps names sorted and unique, so given names b and a are listed as "a, b".
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// GET passes arguments in the query string; POST as a JSON object.
Result<json> arguments(const http::Request& request) {
  if (request.method == "GET" || request.method == "HEAD") {
    json args = json::object();
    // A repeated key keeps its last value; every value is a string here and is converted later by
    // bind_arguments.
    for (const auto& [key, value] : rest::decode_query_string(request.query)) args[key] = value;
    return args;
  }
  // An empty body counts as no arguments; a body that fails to parse or is not an object, such as
  // an array, is rejected.
  if (request.body.empty()) return json::object();
  auto parsed = parse_json_body(request.body);
  if (!parsed || !parsed->is_object()) return errors::invalid_body("Empty or invalid json");
  return std::move(*parsed);
}

// The arguments converted to the declared types, as the function receives them.
Result<json> bind_arguments(const Function& function, const json& args) {
  json bound = json::object();
  for (const auto& parameter : function.parameters) {
    // Absent arguments are left out, not set to null, so a body sees only what the caller sent; an
    // explicit null stays null.
    if (!args.contains(parameter.name)) continue;
    const json& value = args[parameter.name];
    KORVAL_TRY_ASSIGN(converted, schema::convert_json(parameter.type, value));
    if (std::holds_alternative<std::int64_t>(converted)) {
      auto n = std::get<std::int64_t>(converted);
      // Booleans come back from convert_json as 1 or 0 and are turned into JSON true or false
      // again; other integers stay numbers.
      bound[parameter.name] = parameter.type == schema::PgType::boolean ? json(n != 0) : json(n);
    } else if (const auto* text = std::get_if<std::string>(&converted)) {
      bound[parameter.name] = *text;
    } else if (const auto* d = std::get_if<double>(&converted)) {
      bound[parameter.name] = *d;
    } else {
      bound[parameter.name] = nullptr;
    }
  }
  return bound;
}

Result<http::Response> call(const http::Request& request, const std::string& name, const policy::AuthContext& auth,
                            const app::ServerContext& ctx) {
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
    return errors::method_not_allowed("Method " + request.method + " is not allowed");
  KORVAL_TRY_ASSIGN(args, arguments(request));
  std::set<std::string> given;
  for (const auto& item : args.items()) given.insert(item.key());
  for (const auto& function : admin_functions()) {
    if (function.name != name) continue;
    std::set<std::string> known;
    bool fits = true;
    for (const auto& p : function.parameters) {
      known.insert(p.name);
      // Fits only if every required parameter was given and, below, every given name is a known
      // parameter.
      if (p.required && !given.count(p.name)) fits = false;
    }
    for (const auto& g : given) fits = fits && known.count(g);
    // Only the first function with a matching name is tried; a mismatch ends the search and falls
    // through to the not-found error.
    if (!fits) break;
    KORVAL_TRY_ASSIGN(bound, bind_arguments(function, args));
    KORVAL_TRY_ASSIGN(result, function.body(bound, auth, ctx));
    // A null result is the void case: 204 with no body.
    if (result.is_null()) {
      http::Response response;
      response.status = 204;
      return response;
    }
    return http::json_response(200, result.dump());
  }
  return errors::function_not_found(name, joined(given));
}

}  // namespace

http::Response handle_rpc_request(const http::Request& request, const std::string& name,
                                  const policy::AuthContext& auth, const app::ServerContext& ctx) {
  try {
    auto result = call(request, name, auth, ctx);
    if (result.ok()) return std::move(result).value();
    return rest::error_response(result.error());
  } catch (const std::exception& e) {
    observe::log(observe::Level::error, std::string("rpc: ") + e.what());
    return rest::error_response(errors::internal("internal error"));
  }
}

}  // namespace korval::rpc
