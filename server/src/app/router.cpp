/*
 * Dispatches each HTTP request by path prefix. Tables and rpc under /rest/v1/ are answered after
 * authentication, and /auth/v1/ and /storage/v1/ go to their services. Any other path under those
 * roots gets a 404 error, and everything else goes to the web assets. handle wraps routing with
 * CORS preflight and headers, HEAD marking and a timed log line.
 */
#include "app/router.hpp"

#include <chrono>

#include "app/web_assets.hpp"
#include "auth/auth_handler.hpp"
#include "auth/request_auth.hpp"
#include "rpc/rpc_handler.hpp"
#include "storage/storage_handler.hpp"
#include "observe/log.hpp"
#include "rest/handler.hpp"

namespace korval::app {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

http::Response not_found() {
  return rest::error_response(errors::make(404, "PGRST125", "Invalid path specified in request URL"));
}

}  // namespace

// Only well-formed %XX escapes are decoded, others are copied literally: "sales%20items" gives
// "sales items" and "a%4" stays "a%4". A decoded NUL such as %00 makes the result invalid.
bool percent_decode_path(std::string_view path, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out.find('\0') == std::string::npos;
}

Router::Router(const ServerContext& ctx) : ctx_(ctx), cors_(ctx.config.cors_origins) {}

http::Response Router::handle(const http::Request& request) const {
  auto started = std::chrono::steady_clock::now();
  // OPTIONS is answered by the CORS preflight without routing; every response, preflight or
  // routed, then gets CORS headers.
  http::Response response = request.method == "OPTIONS" ? cors_.preflight(request) : route(request);
  cors_.decorate(request, response);
  // HEAD goes through the same routing and the response is only flagged head_only.
  if (request.method == "HEAD") response.head_only = true;
  // Timing is computed only when info logging is on.
  if (observe::enabled(observe::Level::info)) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    observe::log(observe::Level::info, request.peer + " \"" + request.method + " " + request.path + "\" " +
                                           std::to_string(response.status) + " " + std::to_string(micros) + "us");
  }
  return response;
}

http::Response Router::route(const http::Request& request) const {
  const std::string& path = request.path;
  if (starts_with(path, "/rest/v1/")) {
    std::string table;
    // The part after "/rest/v1/" is decoded first, so "/rest/v1/" alone gives an empty name and
    // the fixed "{}" answer.
    if (!percent_decode_path(path.substr(9), table)) return not_found();
    if (table.empty()) return http::json_response(200, "{}");
    bool is_rpc = starts_with(table, "rpc/");
    if (is_rpc) table = table.substr(4);
    // Checked after decoding, so an encoded %2F also counts. After the optional "rpc/" prefix is
    // removed, any remaining slash gives 404.
    if (table.find('/') != std::string::npos) return not_found();
    // Only the rest routes authenticate here; a failure returns its error response.
    auto auth = auth::authenticate(request, ctx_);
    if (!auth.ok()) return rest::error_response(auth.error());
    if (is_rpc) return rpc::handle_rpc_request(request, table, auth.value(), ctx_);
    return rest::handle_table_request(request, table, auth.value(), ctx_);
  }
  // The service prefix is cut but its last slash is kept: "/auth/v1/token" passes "/token", and
  // "/storage/v1/object" passes "/object".
  if (starts_with(path, "/auth/v1/")) return auth::handle_auth_request(request, path.substr(8), ctx_);
  if (starts_with(path, "/storage/v1/")) return storage::handle_storage_request(request, path.substr(11), ctx_);
  // Paths such as "/rest/v2/x" get a 404 error instead of falling through to the web assets.
  if (starts_with(path, "/rest/") || starts_with(path, "/auth/") || starts_with(path, "/storage/")) return not_found();
  return serve_web_asset(request, ctx_);
}

}  // namespace korval::app
