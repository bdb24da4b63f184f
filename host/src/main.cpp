// korval: the desktop host. Reads the backend settings (or starts a local korval-server),
// builds the host application over the embedded interface, and runs the main window
// until it closes. Every failure to start ends in one fatal message.
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "app/host_application.hpp"
#include "config/backend_settings.hpp"
#include "platform/local_server.hpp"
#include "platform/platform.hpp"

namespace {

using namespace korval;

// Handed to wait_until_ready, which takes milliseconds, so this becomes 30000 ms; the wait may end
// sooner if the server exits or is stopped.
constexpr std::chrono::seconds kServerStartTimeout{30};

void write_log_line(const std::string& line) { std::cout << line << std::endl; }

// Looks a variable up through the same environment reader the backend settings use, so both see
// the same values.
std::optional<std::string> environment(const char* name) { return config::process_environment()(name); }

// The two paths stay empty unless set; the developer tools and console flags only check that the
// variable exists, so even an empty value turns them on.
platform::RunOptions read_run_options() {
  platform::RunOptions options;
  options.print_to_file = environment("KORVAL_PRINT_TO_FILE");
  options.ready_selector = environment("KORVAL_READY_SELECTOR");
  options.developer_tools = environment("KORVAL_DEVTOOLS").has_value();
  options.console_to_stdout = environment("KORVAL_CONSOLE").has_value();
  return options;
}

// The backend the interface talks to, and where its settings stand.
struct Backend {
  // Used for the content security policy sources and, in the local case, for the address in the
  // interface settings.
  config::BackendUrl url;
  // Shared so the host application can wait on it or poll it while another thread still has to
  // fulfil it; it carries either the settings JSON or the reason startup failed.
  std::shared_future<Result<std::string>> interface_config;
  // Empty when a backend is configured; main checks it to know whether there is a server to stop.
  std::unique_ptr<platform::LocalServer> local_server;
  // Joinable only in the local case; main must join it before the Backend is destroyed.
  std::thread starter;  // brings the local server up while the window opens
};

// The settings are complete here, so the promise is fulfilled before its future is taken and the
// interface finds its configuration ready at once.
Result<Backend> configured_backend(const config::BackendSettings& settings) {
  Backend backend;
  // Callers only come here once settings.url is set, so the dereference holds.
  backend.url = *settings.url;
  std::promise<Result<std::string>> ready;
  ready.set_value(config::interface_config_json(*settings.url, settings.anon_key, settings.admin_email));
  backend.interface_config = ready.get_future().share();
  return backend;
}

// No backend configured: a korval-server of our own on 127.0.0.1, data in the user's folder.
Result<Backend> local_backend(const platform::UserFolders& folders, const std::string& admin_email) {
  // Nothing is started and no port is taken when the executable is missing.
  const auto executable = platform::find_server_executable();
  if (!executable) return Failure{"aucun serveur configuré et korval-server introuvable"};
  const auto port = platform::find_free_port();
  if (!port.ok()) return Failure{port.error()};

  Backend backend;
  // The text is built from a fixed loopback host and a numeric port, so parsing succeeds and the
  // optional can be dereferenced.
  backend.url = *config::parse_backend_url("http://127.0.0.1:" + std::to_string(port.value()));
  backend.local_server =
      std::make_unique<platform::LocalServer>(*executable, folders.data / "server", port.value(), admin_email);
  // The promise is held through a shared pointer so the thread's copy keeps it alive until
  // set_value, whatever happens to this function's locals.
  auto ready = std::make_shared<std::promise<Result<std::string>>>();
  backend.interface_config = ready->get_future().share();
  // The server is captured as a raw pointer; it stays valid because main stops the server and
  // joins this thread before the Backend is destroyed.
  backend.starter = std::thread([server = backend.local_server.get(), url = backend.url, admin_email, ready] {
    // The order matters: the anonymous key is read from the data folder first, then the server
    // starts, then the host waits until it answers HTTP. The first failure ends the sequence.
    auto outcome = [&]() -> Result<std::string> {
      auto key = server->read_anon_key();
      if (!key.ok()) return key;
      if (auto started = server->start(); !started.ok()) return Failure{started.error()};
      if (auto answered = server->wait_until_ready(kServerStartTimeout); !answered.ok()) return Failure{answered.error()};
      return config::interface_config_json(url, key.value(), admin_email);
    }();
    // Posted to the main loop, which shows the message and ends the run with status 1.
    if (!outcome.ok()) platform::report_fatal_error("Échec de l'exécution de l'application Korval : " + outcome.error());
    // Set on failure too, so nothing waiting on the future hangs.
    ready->set_value(std::move(outcome));
  });
  std::cout << "Serveur local korval-server sur " << backend.url.to_string() << std::endl;
  return backend;
}

// Settings come from config.json in the user's config folder plus the environment; a load error
// stops startup, and a missing URL means a local server.
Result<Backend> prepare_backend(const platform::UserFolders& folders) {
  const auto settings =
      config::load_backend_settings(folders.config / "config.json", config::process_environment());
  if (!settings.ok()) return Failure{settings.error()};
  if (!settings.value().url) return local_backend(folders, settings.value().admin_email);
  // A warning only: plain http is still used. Loopback addresses never trigger it.
  if (settings.value().url->scheme == "http" && !settings.value().url->is_loopback()) {
    std::cout << "Attention : le serveur " << settings.value().url->to_string()
              << " est joint sans chiffrement (http)" << std::endl;
  }
  return configured_backend(settings.value());
}

// Test runs only: the page reports its checks and the host exits with their verdict.
void add_test_report_command(app::HostApplication& application) {
  // Each entry of "lines" must be a string. Missing counts are taken as 0.
  application.registry().add("test:report", [](const bridge::InvokeCall& call) -> Result<nlohmann::json> {
    const auto& args = call.args;
    for (const auto& line : args.value("lines", nlohmann::json::array())) std::cout << line.get<std::string>() << "\n";
    const int passed = args.value("passed", 0);
    const int failed = args.value("failed", 0);
    std::cout << passed << " passed, " << failed << " failed" << std::endl;
    // Exit status 0 needs at least one pass and no failure: passed 3, failed 0 gives 0; passed 0,
    // failed 0 gives 1.
    platform::request_quit(failed == 0 && passed > 0 ? 0 : 1);
    return nlohmann::json(nullptr);
  });
}

}  // namespace

// The toolkit comes up first, so every later fatal error can show its dialog.
int main(int argc, char** argv) {
  std::string reason;
  // Starting the toolkit can fail when there is no display; the reason string is filled in that
  // case.
  if (!platform::initialise_toolkit(argc, argv, reason)) {
    platform::show_fatal_error_now("Échec de l'exécution de l'application Korval : " + reason);
    return 1;
  }
  auto backend = prepare_backend(platform::user_folders());
  if (!backend.ok()) {
    platform::show_fatal_error_now("Échec de l'exécution de l'application Korval : " + backend.error());
    return 1;
  }
  Backend& chosen = backend.value();
  // The future goes in as it is, so the window can open while a local server is still starting.
  app::HostApplication application(assets::embedded_asset_table(), security::backend_sources(chosen.url),
                                   chosen.interface_config, {write_log_line, platform::open_with_system});
  // The test command only exists when KORVAL_TEST_REPORT is set, so normal runs never expose it.
  if (environment("KORVAL_TEST_REPORT")) add_test_report_command(application);

  const int status = platform::run_main_window(application, read_run_options());
  // Stop comes first: it sets the stopping flag, which ends the starter's readiness wait right
  // away instead of letting it run until the 30 s timeout, and only then is the thread joined.
  if (chosen.local_server) chosen.local_server->stop();
  if (chosen.starter.joinable()) chosen.starter.join();
  return status;
}
