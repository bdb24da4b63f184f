// Reads the backend settings from the configuration file and the environment.
#include "config/backend_settings.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korval::config {
namespace {

using nlohmann::json;

// The whole file is read into memory and parsed with exceptions turned off, so text that is not
// JSON becomes a discarded value and then the error below.
Result<json> read_config_object(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return Failure{"impossible de lire " + file.string()};
  std::stringstream text;
  text << in.rdbuf();
  const json parsed = json::parse(text.str(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return Failure{file.string() + " n'est pas un objet JSON valide"};
  }
  return parsed;
}

// A key holding something other than a string, such as "backend_url": 5, counts as absent instead
// of as an error.
std::optional<std::string> string_setting(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    // An empty variable counts as unset, so it never overrides a value from the file.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

Result<BackendSettings> load_backend_settings(const std::filesystem::path& config_file,
                                              const EnvironmentLookup& environment) {
  std::optional<std::string> url_text;
  std::optional<std::string> anon_key;
  std::optional<std::string> admin_email;
  std::error_code error;
  // The error_code overload does not throw; when the check fails it returns false, and the file is
  // treated as missing.
  if (std::filesystem::exists(config_file, error)) {
    auto object = read_config_object(config_file);
    if (!object.ok()) return Failure{object.error()};
    url_text = string_setting(object.value(), "backend_url");
    anon_key = string_setting(object.value(), "anon_key");
    admin_email = string_setting(object.value(), "admin_email");
  }
  // Each variable overrides only its own key, so the file may give the address and the environment
  // the key.
  if (auto value = environment("KORVAL_BACKEND_URL")) url_text = value;
  if (auto value = environment("KORVAL_ANON_KEY")) anon_key = value;
  if (auto value = environment("KORVAL_ADMIN_EMAIL")) admin_email = value;

  BackendSettings settings;
  settings.admin_email = admin_email.value_or("");
  // No address, or an empty one, means a local server; the anonymous key is then not required and
  // is left empty.
  if (!url_text || url_text->empty()) return settings;
  settings.url = parse_backend_url(*url_text);
  if (!settings.url) return Failure{"adresse du serveur invalide : " + *url_text};
  // The key is required only once a remote address has parsed.
  if (!anon_key || anon_key->empty()) return Failure{"clé anonyme manquante pour le serveur " + *url_text};
  settings.anon_key = *anon_key;
  return settings;
}

std::string interface_config_json(const BackendUrl& url, const std::string& anon_key,
                                  const std::string& admin_email) {
  // to_string gives the normalised form: lower-case scheme and host, no trailing slashes.
  json config{{"url", url.to_string()}, {"anonKey", anon_key}};
  if (!admin_email.empty()) config["adminEmail"] = admin_email;
  return config.dump();
}

}  // namespace korval::config
