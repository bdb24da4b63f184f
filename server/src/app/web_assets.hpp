// Serves the built interface (web/dist) so a browser on the network can use
// Korval without the desktop host: files by path, index.html for any path
// that names no file (the interface routes itself), and /korval-config.json
// telling the page where this server is and its anonymous key.
#pragma once

#include "app/context.hpp"
#include "http/message.hpp"

namespace korval::app {

http::Response serve_web_asset(const http::Request& request, const ServerContext& ctx);

}  // namespace korval::app
