// korval-server: parses the settings, opens the data folder and serves, or
// runs one of its maintenance commands.
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

#include "app/accounts.hpp"
#include "app/config.hpp"
#include "app/context.hpp"
#include "app/router.hpp"
#include "auth/account_store.hpp"
#include "auth/jwt.hpp"
#include "http/server.hpp"
#include "observe/log.hpp"

namespace {

// The password of `user create`, from standard input (never an argument, which
// other users could see); not echoed when typed at a terminal.
std::string read_password() {
  // Prompt and echo control apply only to a terminal; piped input is read as one line without a
  // prompt.
  bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::cerr << "Password: " << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Echo is off only for the getline; the saved settings come back right after it.
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The Enter the user typed was not echoed, so a newline is written here.
    std::cerr << std::endl;
  }
  // Drops a carriage return left by input with CRLF line ends.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

int serve(korval::app::ServerContext& ctx) {
  korval::app::Router router(ctx);
  korval::http::ServerLimits limits;
  // Only the body limit comes from the config; the other limits keep their defaults.
  limits.max_body_bytes = ctx.config.max_body_bytes;
  korval::http::Server server(ctx.config.listen, ctx.config.port, ctx.config.threads, limits,
                              [&router](const korval::http::Request& r) { return router.handle(r); });
  // Set after the server binds, so a configured port 0 is already replaced by the real one.
  ctx.public_url = ctx.config.effective_public_url(server.port());
  server.run([&] {
    std::cout << "korval-server listening on http://" << ctx.config.listen << ":" << server.port() << std::endl;
  });
  korval::observe::log(korval::observe::Level::info, "stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    auto config = korval::app::parse_config(argc, argv);
    // An empty result ends the program with status 0 without opening the data folder.
    if (!config) return 0;
    korval::observe::set_level(config->log_level);
    auto ctx = korval::app::open_context(*config);
    // Maintenance commands run once the context is open and return before anything is served.
    if (config->command == "anon-key") {
      std::cout << korval::auth::anon_key(ctx->jwt_secret) << std::endl;
      return 0;
    }
    if (config->command == "mint-token") {
      std::string id = korval::app::ensure_account(*ctx, config->mint_email);
      std::cout << korval::app::issue_access_token(*ctx, id, config->mint_ttl) << std::endl;
      return 0;
    }
    if (config->command == "user-create") {
      std::string password = read_password();
      // Exit status 2 for a too-short password, 1 for an existing e-mail, 0 once the account is
      // created.
      if (password.size() < 6) {
        std::cerr << "korval-server: the password must have at least 6 characters" << std::endl;
        return 2;
      }
      // Checked first so an existing account is reported instead of being handed to
      // ensure_account.
      if (korval::auth::find_account_by_email(ctx->database->connection(), config->mint_email)) {
        std::cerr << "korval-server: an account with this e-mail already exists" << std::endl;
        return 1;
      }
      korval::app::ensure_account(*ctx, config->mint_email, password, config->mint_admin);
      std::cout << "account " << config->mint_email << " created" << (config->mint_admin ? " (super-administrator)" : "")
                << std::endl;
      return 0;
    }
    return serve(*ctx);
  } catch (const std::invalid_argument& e) {
    std::cerr << "korval-server: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "korval-server: " << e.what() << std::endl;
    return 1;
  }
}
