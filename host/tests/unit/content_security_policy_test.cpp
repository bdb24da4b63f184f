// The policy text, and what a served page carries: injected scripts with nonces that
// the policy names, fresh for every response, ahead of the page's own scripts.
#include <gtest/gtest.h>

#include <regex>

#include "security/content_security_policy.hpp"
#include "test_support.hpp"

namespace korval::security {
namespace {

// A non-loopback https backend adds its host and *.host to default-src and connect-src, with wss
// forms only in connect-src; the script sources follow 'unsafe-eval' in the order given.
TEST(ContentSecurityPolicy, SecureBackendGetsItsHostAndSubdomains) {
  const auto backend = backend_sources(*config::parse_backend_url("https://abcd.supabase.co"));
  EXPECT_EQ(build_policy(backend, {"'sha256-A='", "'nonce-B'"}),
            "default-src 'self' https://abcd.supabase.co https://*.abcd.supabase.co; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-A=' 'nonce-B'; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: https:; "
            "font-src 'self' data:; "
            "connect-src 'self' https://abcd.supabase.co https://*.abcd.supabase.co "
            "wss://abcd.supabase.co wss://*.abcd.supabase.co");
}

// A loopback backend is named exactly, with no wildcard, and also appears in img-src because
// "https:" does not cover a plain-http origin.
TEST(ContentSecurityPolicy, LoopbackBackendIsNamedExactlyOverPlainHttp) {
  const auto backend = backend_sources(*config::parse_backend_url("http://127.0.0.1:54321"));
  EXPECT_EQ(build_policy(backend, {}),
            "default-src 'self' http://127.0.0.1:54321; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: https: http://127.0.0.1:54321; "
            "font-src 'self' data:; "
            "connect-src 'self' http://127.0.0.1:54321 ws://127.0.0.1:54321");
}

// The port is kept on the wildcard source too, and the trailing slash of the address is dropped.
TEST(ContentSecurityPolicy, KeepsAnExplicitPortOnEverySource) {
  const auto backend = backend_sources(*config::parse_backend_url("https://korval.shop.ci:8443/"));
  EXPECT_EQ(backend.http_sources, (std::vector<std::string>{"https://korval.shop.ci:8443", "https://*.korval.shop.ci:8443"}));
  EXPECT_EQ(backend.websocket_sources, (std::vector<std::string>{"wss://korval.shop.ci:8443", "wss://*.korval.shop.ci:8443"}));
}

// Returns the first header whose name matches exactly, with case counting, or an empty string when
// it is absent.
std::string header(const app::AssetResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

// Counts only tags written exactly as <script nonce="…"> with base64 characters. The page's own
// scripts have no nonce attribute and are not counted.
std::vector<std::string> script_nonces(const std::string& html) {
  std::vector<std::string> nonces;
  const std::regex nonce_attribute("<script nonce=\"([A-Za-z0-9+/=]+)\">");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), nonce_attribute); it != std::sregex_iterator(); ++it) {
    nonces.push_back((*it)[1]);
  }
  return nonces;
}

TEST(ServedPage, CarriesInjectedScriptsWithTheNoncesThePolicyNames) {
  testing::HostUnderTest host;
  const auto page = host.application.serve("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.mime_type, "text/html");
  const std::string policy = header(page, "Content-Security-Policy");

  const auto nonces = script_nonces(page.body);
  ASSERT_EQ(nonces.size(), 2u);
  for (const auto& nonce : nonces) EXPECT_NE(policy.find("'nonce-" + nonce + "'"), std::string::npos) << policy;
  // Each injected script gets its own nonce, not one shared by the page.
  EXPECT_NE(nonces[0], nonces[1]);
  // The page's own inline scripts stay admitted by their hashes.
  EXPECT_NE(policy.find("'sha256-zNRG+3FNcAc3J2NLImWFqTeU7m72PetsptJqkxWCv0A='"), std::string::npos);
  EXPECT_NE(policy.find("'sha256-+Uhw2OsHQmb5gjunxpGsxLF0GRTfmOK3ENRm9QE5D8A='"), std::string::npos);
  EXPECT_TRUE(policy.starts_with("default-src 'self' https://shop.example.com https://*.shop.example.com; script-src"));

  // Injected right after <HEAD>, so before any of the page's scripts.
  const auto head_end = page.body.find("<HEAD>") + 6;
  // 6 is the length of "<HEAD>"; the first nonce script must begin right where the tag ends.
  EXPECT_EQ(page.body.find("<script nonce=", head_end), head_end);
  // The injected internals come before the page's first own script text.
  EXPECT_LT(page.body.find("__KORVAL_INTERNALS__"), page.body.find("window.first"));
}

// Serving the same path twice must not reuse a nonce at either position.
TEST(ServedPage, GetsFreshNoncesOnEveryResponse) {
  testing::HostUnderTest host;
  const auto first = script_nonces(host.application.serve("/index.html").body);
  const auto second = script_nonces(host.application.serve("/index.html").body);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first[0], second[0]);
  EXPECT_NE(first[1], second[1]);
}

// An unknown screen route gets the index page, with its root element and a policy header.
TEST(ServedPage, ScreenRoutesGetTheIndexPageWithItsPolicy) {
  testing::HostUnderTest host;
  const auto page = host.application.serve("/super-admin/users");
  EXPECT_EQ(page.mime_type, "text/html");
  EXPECT_NE(page.body.find("<div id=\"root\">"), std::string::npos);
  EXPECT_FALSE(header(page, "Content-Security-Policy").empty());
}

// "/contact" resolves to a page without a head element, so the injected scripts go at the very
// start of the body.
TEST(ServedPage, PageWithoutHeadStillGetsItsScriptsFirst) {
  testing::HostUnderTest host;
  const auto page = host.application.serve("/contact");
  EXPECT_TRUE(page.body.starts_with("<script nonce=")) << page.body;
  EXPECT_NE(page.body.find("<p>contact page without head</p>"), std::string::npos);
}

// Files other than pages carry no headers at all, so no policy, and keep the type from their
// extension.
TEST(ServedFile, NonPagesHaveNoPolicyAndTheirOwnType) {
  testing::HostUnderTest host;
  const auto script = host.application.serve("/assets/app.js");
  EXPECT_EQ(script.mime_type, "text/javascript");
  EXPECT_EQ(script.body, "console.log(\"app\");\n");
  EXPECT_TRUE(script.headers.empty());
}

// The parsed values are compared, so key order and spacing do not matter; with no admin email
// given, the adminEmail key is absent.
TEST(ServedFile, InterfaceConfigComesFromTheBackendSettings) {
  testing::HostUnderTest host("http://127.0.0.1:4000");
  const auto config = host.application.serve("/korval-config.json");
  EXPECT_EQ(config.mime_type, "application/json");
  EXPECT_EQ(nlohmann::json::parse(config.body),
            (nlohmann::json{{"url", "http://127.0.0.1:4000"}, {"anonKey", "anon-key"}}));
}

}  // namespace
}  // namespace korval::security
