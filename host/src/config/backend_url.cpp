// Parsing of the backend address. Kept deliberately strict: the address ends up in the
// security policy, so anything that could add a policy source or directive is refused.
#include "config/backend_url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace korval::config {
namespace {

// Used for the scheme and host only; the path keeps its case.
std::string lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Letters, digits, '-' and '.' only, so "user@host", an underscore or a space makes the address
// invalid.
bool is_host_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

bool is_path_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~/%").find(c) != std::string_view::npos;
}

// The whole text must be a plain decimal number from 1 to 65535: "8080" gives 8080, while "80a",
// "0", "70000" and "" give nothing.
std::optional<unsigned> parse_port(std::string_view text) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

bool BackendUrl::is_loopback() const {
  // host is stored lower-case and without brackets, so "[::1]" compares as "::1"; any host
  // beginning "127." also counts.
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

std::string BackendUrl::host_for_url() const {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// With no port given, none is added and the scheme's default is not spelled out.
std::string BackendUrl::port_suffix() const { return port ? ":" + std::to_string(*port) : ""; }

std::string BackendUrl::origin() const { return scheme + "://" + host_for_url() + port_suffix(); }

std::string BackendUrl::to_string() const { return origin() + path; }

std::optional<BackendUrl> parse_backend_url(std::string_view text) {
  BackendUrl url;
  // A scheme is required, so "localhost:8080" on its own is refused.
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  url.scheme = lowercase(text.substr(0, separator));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(separator + 3);

  const std::size_t path_start = rest.find('/');
  // The authority runs up to the first '/', or to the end when there is no path.
  std::string_view authority = rest.substr(0, path_start);
  std::string_view path = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  while (path.ends_with('/')) path.remove_suffix(1);
  if (!std::all_of(path.begin(), path.end(), is_path_character)) return std::nullopt;
  url.path = std::string(path);

  std::string_view port_text;
  if (authority.starts_with('[')) {  // IPv6 literal
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[]" close is 1, so the address is empty and refused; only the characters are checked
    // (hex digits, colons, dots), not the address's form.
    const std::string_view address = authority.substr(1, close - 1);
    if (address.empty() || !std::all_of(address.begin(), address.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        })) {
      return std::nullopt;
    }
    url.host = lowercase(address);
    const std::string_view after = authority.substr(close + 1);
    // After ']' only nothing or ":<port>" may follow.
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    if (!after.empty()) port_text = after.substr(1);
  } else {
    // Only the first colon splits host from port, so in "a:1:2" the port text "1:2" then fails
    // parse_port.
    const std::size_t colon = authority.find(':');
    url.host = lowercase(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), is_host_character)) return std::nullopt;
    // A host that starts with '.' or '-', or ends with '.', is refused.
    if (url.host.starts_with('.') || url.host.ends_with('.') || url.host.starts_with('-')) return std::nullopt;
  }
  if (url.host.empty()) return std::nullopt;
  if (!port_text.empty() || authority.ends_with(':')) {
    url.port = parse_port(port_text);
    if (!url.port) return std::nullopt;
  }
  return url;
}

}  // namespace korval::config
