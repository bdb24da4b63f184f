/*
 * Serves the browser interface from the configured web folder, plus a generated
 * /korval-config.json that holds the server address and anonymous key. A request path is
 * percent-decoded and mapped under the folder. It falls back to index.html when the path leaves
 * the folder or names no regular file. Other methods, an unset folder, an undecodable path or an
 * unreadable file get a plain-text 404.
 */
#include "app/web_assets.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/router.hpp"
#include "auth/jwt.hpp"

namespace korval::app {
namespace {

namespace fs = std::filesystem;

// The extension match is case-sensitive: "app.JS" has extension ".JS", finds no entry and gets
// application/octet-stream.
std::string mime_type(const fs::path& file) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},          {".svg", "image/svg+xml"},
      {".png", "image/png"},                  {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                {".ico", "image/x-icon"},
      {".webp", "image/webp"},                {".woff2", "font/woff2"},
      {".woff", "font/woff"},                 {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},           {".webmanifest", "application/manifest+json"}};
  std::string ext = file.extension().string();
  for (const auto& [e, t] : types)
    if (ext == e) return t;
  return "application/octet-stream";
}

bool read_file(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

http::Response not_found() {
  http::Response r;
  r.status = 404;
  r.set("Content-Type", "text/plain; charset=utf-8");
  r.body = "Not found";
  return r;
}

http::Response config_file(const http::Request& request, const ServerContext& ctx) {
  // The address the browser used reaches this server; a configured public
  // address wins (behind a proxy the Host header may not be the outside name).
  std::string host = request.header("host");
  std::string url = !ctx.config.public_url.empty() || host.empty() ? ctx.public_url : "http://" + host;
  nlohmann::json body = {{"url", url}, {"anonKey", auth::anon_key(ctx.jwt_secret)}, {"adminEmail", ctx.config.admin_email}};
  auto response = http::json_response(200, body.dump());
  response.set("Cache-Control", "no-cache");
  return response;
}

}  // namespace

http::Response serve_web_asset(const http::Request& request, const ServerContext& ctx) {
  if (request.method != "GET" && request.method != "HEAD") return not_found();
  if (request.path == "/korval-config.json") return config_file(request, ctx);
  if (ctx.config.web_dir.empty()) return not_found();

  std::string decoded;
  if (!percent_decode_path(request.path, decoded)) return not_found();
  fs::path root = fs::weakly_canonical(ctx.config.web_dir);
  // relative_path drops the leading slash, so "/x" is appended under root instead of replacing it.
  // weakly_canonical then folds any "..", so "/../x" resolves above root.
  fs::path wanted = fs::weakly_canonical(root / fs::path(decoded).relative_path());
  // Stay inside the interface folder whatever the path says.
  auto [root_end, wanted_it] = std::mismatch(root.begin(), root.end(), wanted.begin(), wanted.end());
  // Only when every component of root prefixes wanted is the file inside. A ".." that climbed out
  // mismatches before root ends.
  bool inside = root_end == root.end();
  std::error_code ec;
  fs::path file = inside && fs::is_regular_file(wanted, ec) ? wanted : root / "index.html";

  http::Response response;
  if (!read_file(file, response.body)) return not_found();
  response.status = 200;
  response.set("Content-Type", mime_type(file));
  // Only a file that was actually found under /assets/ is cached for a year. A missing /assets/
  // path that fell back to index.html stays no-cache.
  bool hashed = decoded.rfind("/assets/", 0) == 0 && file != root / "index.html";
  response.set("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
  response.set("X-Content-Type-Options", "nosniff");
  return response;
}

}  // namespace korval::app
