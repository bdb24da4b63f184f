// CORS: which page origins may call the server, the preflight answer, and the
// headers every answer carries (errors included, or the browser hides them).
#pragma once

#include <string>
#include <vector>

#include "http/message.hpp"

namespace korval::http {

class CorsPolicy {
 public:
  // Always allowed: the desktop host's origin and the server's own origin.
  explicit CorsPolicy(std::vector<std::string> extra_origins);

  bool allows(const Request& request, const std::string& origin) const;
  Response preflight(const Request& request) const;
  void decorate(const Request& request, Response& response) const;

 private:
  std::vector<std::string> origins_;
  bool any_ = false;
};

}  // namespace korval::http
