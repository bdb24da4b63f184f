// Serving: /korval-config.json from the backend settings, everything else from the
// asset table with its fall-back; pages get the injected scripts, fresh nonces and the
// policy header. Invoking: parse, dispatch, answer JSON text.
#include "app/host_application.hpp"

#include "assets/asset_lookup.hpp"
#include "assets/html_injection.hpp"
#include "assets/mime_types.hpp"
#include "bridge/injected_scripts.hpp"
#include "bridge/invoke_message.hpp"
#include "links/link_policy.hpp"
#include "security/crypto.hpp"

namespace korval::app {
namespace {

// Answers the platform layer's three kinds of call: asset requests, bridge messages and link
// opens. serve checks the settings path first, then resolves and decompresses a table entry, and
// sends HTML to serve_page, which injects the two bridge scripts with fresh nonces and builds a
// Content-Security-Policy header from them. invoke parses a message, dispatches it through the
// registry the constructor fills, and returns the answer as JSON text. open_link checks the link
// policy before handing the address to the system.
constexpr std::string_view kInterfaceConfigPath = "/korval-config.json";

AssetResponse plain_response(int status, std::string mime_type, std::string body) {
  return {status, std::move(mime_type), std::move(body), {}};
}

}  // namespace

HostApplication::HostApplication(const assets::AssetTable& table, security::PolicyBackend backend,
                                 std::shared_future<Result<std::string>> interface_config, HostServices services)
    : table_(table), backend_(std::move(backend)), interface_config_(std::move(interface_config)),
      services_(std::move(services)) {
  commands::register_host_commands(registry_, state_, services_.log);
  // The handler captures this, so it answers only while this HostApplication lives.
  registry_.add(std::string(bridge::kOpenLinkCommand), [this](const bridge::InvokeCall& call) -> Result<nlohmann::json> {
    const auto url = call.args.find("url");
    // A missing or non-string url is refused here; otherwise open_link's bool is the answer, so a
    // policy refusal is a success carrying false.
    if (url == call.args.end() || !url->is_string()) return Failure{"host:open_link needs a url"};
    return nlohmann::json(open_link(url->get<std::string>()));
  });
}

AssetResponse HostApplication::serve(std::string_view request_path) const {
  // The path is normalised first, so "/korval-config.json?x" or "/korval-config.json/" also reach
  // the settings.
  if (assets::normalise_request_path(request_path) == kInterfaceConfigPath) {
    // get() blocks until the backend's settings are known; a failed result becomes a 503 carrying
    // its text.
    const Result<std::string>& config = interface_config_.get();
    if (!config.ok()) return plain_response(503, "text/plain", config.error());
    return plain_response(200, "application/json", config.value());
  }
  const assets::AssetEntry* entry = assets::resolve_request(table_, request_path);
  if (entry == nullptr) return plain_response(404, "text/plain", "introuvable");
  auto bytes = assets::decompress(*entry);
  if (!bytes) return plain_response(500, "text/plain", "fichier embarqué illisible : " + std::string(entry->path));
  // Only .html entries get injected scripts and the policy header; every other entry takes its
  // MIME type from its extension.
  if (entry->path.ends_with(".html")) return serve_page(*entry, std::move(*bytes));
  return plain_response(200, std::string(assets::mime_type_for(entry->path)), std::move(*bytes));
}

AssetResponse HostApplication::serve_page(const assets::AssetEntry& entry, std::string html) const {
  const std::vector<assets::InjectedScript> scripts{
      {bridge::invoke_bridge_script(), security::fresh_nonce()},
      {bridge::link_opener_script(), security::fresh_nonce()},
  };
  // The page's own inline-script hashes come first, then each injected script's hash, then its
  // nonce; nonces are drawn anew for every response.
  std::vector<std::string> script_sources(entry.script_hashes.begin(), entry.script_hashes.end());
  for (const auto& script : scripts) script_sources.push_back(security::csp_hash_source(script.text));
  for (const auto& script : scripts) script_sources.push_back("'nonce-" + script.nonce + "'");

  AssetResponse response = plain_response(200, "text/html", assets::inject_scripts(html, scripts));
  response.headers.emplace_back("Content-Security-Policy", security::build_policy(backend_, script_sources));
  return response;
}

Result<std::string> HostApplication::invoke(std::string_view message) {
  const auto call = bridge::parse_invoke_message(message);
  if (!call.ok()) return Failure{call.error()};
  const auto answer = registry_.dispatch(call.value());
  if (!answer.ok()) return Failure{answer.error()};
  return answer.value().dump();
}

bool HostApplication::backend_ready() const {
  // A zero timeout polls the future without blocking, unlike serve, which waits on it.
  return interface_config_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool HostApplication::open_link(const std::string& address) {
  if (!links::may_open_externally(address)) {
    services_.log("Lien refusé: " + address);
    return false;
  }
  services_.open_with_system(address);
  return true;
}

}  // namespace korval::app
