// The content security policy sent with every page: fixed directives in a fixed order,
// with the backend's origins taken from the configured backend address and, for each
// page, its inline-script hashes plus one nonce per script that the host injects.
#pragma once

#include <string>
#include <vector>

#include "config/backend_url.hpp"

namespace korval::security {

struct PolicyBackend {
  std::vector<std::string> http_sources;       // for default-src and connect-src
  std::vector<std::string> websocket_sources;  // for connect-src (live updates)
};

// Loopback backends are reached at their exact origin over http/ws; other backends at
// their host and any subdomain of it, over the address's own scheme (https/wss normally).
PolicyBackend backend_sources(const config::BackendUrl& backend);

// script_sources: hashes and 'nonce-…' sources added to script-src for this page.
std::string build_policy(const PolicyBackend& backend, const std::vector<std::string>& script_sources);

}  // namespace korval::security
