// korval-server: parses the settings, opens the data folder and serves, or
// runs one of its maintenance commands.
#include <iostream>
#include <stdexcept>

#include "app/accounts.hpp"
#include "app/config.hpp"
#include "app/context.hpp"
#include "app/router.hpp"
#include "auth/jwt.hpp"
#include "http/server.hpp"
#include "observe/log.hpp"

namespace {

int serve(const korval::app::ServerContext& ctx) {
  korval::app::Router router(ctx);
  korval::http::ServerLimits limits;
  limits.max_body_bytes = ctx.config.max_body_bytes;
  korval::http::Server server(ctx.config.listen, ctx.config.port, ctx.config.threads, limits,
                              [&router](const korval::http::Request& r) { return router.handle(r); });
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
    if (!config) return 0;
    korval::observe::set_level(config->log_level);
    auto ctx = korval::app::open_context(*config);
    if (config->command == "anon-key") {
      std::cout << korval::auth::anon_key(ctx->jwt_secret) << std::endl;
      return 0;
    }
    if (config->command == "mint-token") {
      std::string id = korval::app::ensure_account(*ctx, config->mint_email);
      std::cout << korval::app::issue_access_token(*ctx, id, config->mint_email, config->mint_ttl) << std::endl;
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
