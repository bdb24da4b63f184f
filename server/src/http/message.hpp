// The plain request and response that handlers work with: no sockets, no
// Beast types, so every handler can be called directly from a unit test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korval::http {

struct Request {
  std::string method;                 // upper case: GET, POST, ...
  std::string path;                   // percent-encoded, without the query
  std::string query;                  // raw, after '?'
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  std::string peer;                   // client address

  // First header of that (lower-case) name, or empty.
  std::string header(std::string_view name) const;
  // Every header of that name joined with ", ".
  std::string joined_header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool head_only = false;             // HEAD: send headers (with the body's length) but no body

  Response& set(std::string name, std::string value);
  std::optional<std::string> get(std::string_view name) const;
};

Response json_response(int status, std::string body);

}  // namespace korval::http
