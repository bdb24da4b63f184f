// Builds the policy text. Directive order matters to nobody but readers and tests, and
// is kept stable: default-src, script-src, style-src, img-src, font-src, connect-src.
#include "security/content_security_policy.hpp"

namespace korval::security {
namespace {

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    out += ' ';
    out += part;
  }
  return out;
}

// "https:" already admits a secure backend's images (the company logo lives in its
// storage); a plain-http backend (the local server) needs its origin named.
std::string plain_http_image_sources(const PolicyBackend& backend) {
  std::string out;
  for (const auto& source : backend.http_sources) {
    if (source.starts_with("http://")) out += " " + source;
  }
  return out;
}

}  // namespace

PolicyBackend backend_sources(const config::BackendUrl& backend) {
  const std::string authority = backend.host_for_url() + backend.port_suffix();
  const bool secure = backend.scheme == "https";
  const std::string http = secure ? "https://" : "http://";
  const std::string ws = secure ? "wss://" : "ws://";
  if (backend.is_loopback()) return {{http + authority}, {ws + authority}};
  return {{http + authority, http + "*." + authority}, {ws + authority, ws + "*." + authority}};
}

std::string build_policy(const PolicyBackend& backend, const std::vector<std::string>& script_sources) {
  std::vector<std::string> connect = backend.http_sources;
  connect.insert(connect.end(), backend.websocket_sources.begin(), backend.websocket_sources.end());
  return "default-src 'self'" + join(backend.http_sources) +
         "; script-src 'self' 'unsafe-inline' 'unsafe-eval'" + join(script_sources) +
         "; style-src 'self' 'unsafe-inline'"
         "; img-src 'self' data: https:" + plain_http_image_sources(backend) +
         "; font-src 'self' data:"
         "; connect-src 'self'" + join(connect);
}

}  // namespace korval::security
