/*
 * Decides per request whether the Origin header may call the server, and adds the CORS headers a
 * browser needs. decorate is applied to answers; preflight builds the OPTIONS reply by calling
 * decorate first and adds the method and header grants only when decorate allowed the origin.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace korval::http {
namespace {
// Response headers a page's script may read; the browser hides any header not listed here, even
// when it is sent.
constexpr const char* kExposed =
    "Content-Range, X-Supabase-Api-Version, Content-Location, Location, Retry-After, X-Total-Count, Link, "
    "Content-Disposition, x-relay-error, ETag";
constexpr const char* kDesktopOrigin = "korval://app";
}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> extra_origins) : origins_(std::move(extra_origins)) {
  // Checked before the desktop origin is added; "*" stays in the list, but any_ makes the list
  // lookup unneeded.
  any_ = std::find(origins_.begin(), origins_.end(), "*") != origins_.end();
  origins_.push_back(kDesktopOrigin);
}

bool CorsPolicy::allows(const Request& request, const std::string& origin) const {
  if (origin.empty()) return false;
  if (any_) return true;
  if (std::find(origins_.begin(), origins_.end(), origin) != origins_.end()) return true;
  // The page the server itself serves.
  std::string host = request.header("host");
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

Response CorsPolicy::preflight(const Request& request) const {
  Response response;
  response.status = 204;
  decorate(request, response);
  // For a refused origin the answer is a bare 204 with no grants, so the browser refuses the real
  // call.
  if (!response.get("Access-Control-Allow-Origin")) return response;
  response.set("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
  std::string requested = request.header("access-control-request-headers");
  // Echoes whatever headers the page asked for; the fixed list is used only when none were named.
  response.set("Access-Control-Allow-Headers",
               requested.empty() ? "apikey, authorization, content-type, x-client-info, prefer, accept-profile, "
                                   "content-profile, x-supabase-api-version, x-upsert, cache-control"
                                 : requested);
  response.set("Access-Control-Max-Age", "86400");
  return response;
}

void CorsPolicy::decorate(const Request& request, Response& response) const {
  std::string origin = request.header("origin");
  if (!allows(request, origin)) return;
  // The exact origin is echoed even under "*", and Vary keeps caches from reusing this answer for
  // another origin.
  response.set("Access-Control-Allow-Origin", origin);
  response.set("Vary", "Origin");
  response.set("Access-Control-Expose-Headers", kExposed);
}

}  // namespace korval::http
