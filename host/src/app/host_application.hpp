// The platform-independent part of the host: what a page request, a bridge message or
// a link click gets as an answer. A platform layer (GTK/WebKit here) owns the window
// and calls into this; it holds no window or toolkit state of its own.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"
#include "commands/app_state.hpp"
#include "commands/command_registry.hpp"
#include "commands/host_commands.hpp"
#include "common/result.hpp"
#include "security/content_security_policy.hpp"

namespace korval::app {

struct AssetResponse {
  int status = 200;
  std::string mime_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HostServices {
  commands::LogLine log;                              // a line on standard output
  std::function<void(const std::string&)> open_with_system;  // default browser, mailer, dialler
};

class HostApplication {
 public:
  // interface_config: the body of /korval-config.json once the backend is known (it may
  // still be starting), or why it is not available.
  HostApplication(const assets::AssetTable& table, security::PolicyBackend backend,
                  std::shared_future<Result<std::string>> interface_config, HostServices services);

  // Safe to call from any thread; may wait for the backend's settings.
  AssetResponse serve(std::string_view request_path) const;

  // The JSON text of the command's answer, or the text of its refusal.
  Result<std::string> invoke(std::string_view message);

  // False while the backend (a local server still starting) cannot answer yet.
  bool backend_ready() const;

  // Opens the address with the system when the link policy allows it.
  bool open_link(const std::string& address);

  commands::CommandRegistry& registry() { return registry_; }
  commands::AppState& state() { return state_; }

 private:
  AssetResponse serve_page(const assets::AssetEntry& entry, std::string html) const;

  const assets::AssetTable& table_;
  security::PolicyBackend backend_;
  std::shared_future<Result<std::string>> interface_config_;
  HostServices services_;
  commands::AppState state_;
  commands::CommandRegistry registry_;
};

}  // namespace korval::app
