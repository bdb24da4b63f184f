/*
 * Looks up and sets headers on the plain request and response types, and builds JSON responses.
 * Request names are matched exactly because they arrive lower-cased; response names match without
 * regard to case.
 */
#include "http/message.hpp"

#include <strings.h>

namespace korval::http {

std::string Request::header(std::string_view name) const {
  // Exact match, so callers must pass the lower-case name.
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

std::string Request::joined_header(std::string_view name) const {
  std::string out;
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    // Two "accept" headers "a" and "b" give "a, b"; none gives an empty string.
    if (!out.empty()) out += ", ";
    out += value;
  }
  return out;
}

Response& Response::set(std::string name, std::string value) {
  for (auto& [key, existing] : headers) {
    // Replacing in place keeps one header per name and keeps its position.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      existing = std::move(value);
      return *this;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::optional<std::string> Response::get(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key.size() == name.size() && strncasecmp(key.c_str(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

Response json_response(int status, std::string body) {
  Response r;
  r.status = status;
  r.set("Content-Type", "application/json; charset=utf-8");
  r.body = std::move(body);
  return r;
}

}  // namespace korval::http
