// Routes a request by its path prefix to the service that answers it, after
// CORS and authentication, and logs one line per request.
#pragma once

#include "app/context.hpp"
#include "http/cors.hpp"
#include "http/message.hpp"

namespace korval::app {

class Router {
 public:
  explicit Router(const ServerContext& ctx);
  http::Response handle(const http::Request& request) const;

 private:
  http::Response route(const http::Request& request) const;

  const ServerContext& ctx_;
  http::CorsPolicy cors_;
};

// Decodes %XX escapes of a URL path; false when the result is not a valid name.
bool percent_decode_path(std::string_view path, std::string& out);

}  // namespace korval::app
