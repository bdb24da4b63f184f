// Where the interface's backend is: read from the user's configuration file
// (<config folder>/korval/config.json: backend_url, anon_key, admin_email) and
// overridden by KORVAL_BACKEND_URL, KORVAL_ANON_KEY and KORVAL_ADMIN_EMAIL. No address
// at all means "start the local server".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "config/backend_url.hpp"

namespace korval::config {

struct BackendSettings {
  std::optional<BackendUrl> url;  // empty: run a local korval-server
  std::string anon_key;
  std::string admin_email;  // optional: the interface's build may carry it
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

EnvironmentLookup process_environment();

// A missing file is not an error (the settings are then empty); a file that cannot be
// read, is not a JSON object, or holds a bad address is, with a message saying why.
Result<BackendSettings> load_backend_settings(const std::filesystem::path& config_file,
                                              const EnvironmentLookup& environment);

// The body of /korval-config.json, which the interface reads at start-up:
// {"url", "anonKey"} and "adminEmail" when one is set.
std::string interface_config_json(const BackendUrl& url, const std::string& anon_key,
                                  const std::string& admin_email = {});

}  // namespace korval::config
