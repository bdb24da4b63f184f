// A parsed backend address ("https://shop.example.com", "http://127.0.0.1:54321"):
// the parts the content security policy and the local-server logic need.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korval::config {

struct BackendUrl {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address without its brackets
  std::optional<unsigned> port;
  std::string path;    // "" or "/…", kept as given

  bool is_loopback() const;
  std::string host_for_url() const;  // brackets an IPv6 address
  std::string port_suffix() const;   // ":8443" or ""
  std::string origin() const;        // scheme://host[:port]
  std::string to_string() const;     // origin + path, without a trailing "/"
};

// Nothing when the text is not an http(s) address with a host (user information,
// queries and fragments are refused: a backend address has no use for them).
std::optional<BackendUrl> parse_backend_url(std::string_view text);

}  // namespace korval::config
