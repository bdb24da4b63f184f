// Backend settings from the configuration file and the environment, and the parsing of
// the backend address that the policy is built from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "config/backend_settings.hpp"

namespace korval::config {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder named after the process id, so test processes running at the
// same time do not share a folder; TearDown removes it with its contents.
class BackendSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("korval-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Rewrites the same config.json each time, so a test can load several settings texts in a row.
  fs::path write(const std::string& text) {
    const fs::path file = folder / "config.json";
    std::ofstream(file) << text;
    return file;
  }

  // The lambda reads variables when it is called, so tests set entries in the map instead of
  // changing the process environment.
  EnvironmentLookup environment() {
    return [this](const char* name) -> std::optional<std::string> {
      const auto it = variables.find(name);
      return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  }

  fs::path folder;
  std::map<std::string, std::string> variables;
};

// A missing file with no variables is not an error; it gives settings with no address, which the
// test name ties to the local server.
TEST_F(BackendSettingsFile, NoFileAndNoVariablesMeansTheLocalServer) {
  const auto settings = load_backend_settings(folder / "absent.json", environment());
  ASSERT_TRUE(settings.ok());
  EXPECT_FALSE(settings.value().url.has_value());
}

TEST_F(BackendSettingsFile, FileGivesAddressAndKeyAndVariablesOverrideThem) {
  const auto file =
      write(R"({"backend_url": "https://shop.example.com/", "anon_key": "from-file", "admin_email": "a@b.ci"})");
  auto settings = load_backend_settings(file, environment());
  ASSERT_TRUE(settings.ok()) << settings.error();
  // The trailing slash in the file's address is not kept.
  EXPECT_EQ(settings.value().url->to_string(), "https://shop.example.com");
  EXPECT_EQ(settings.value().anon_key, "from-file");
  // The interface JSON lists its keys in alphabetical order, adminEmail then anonKey then url.
  EXPECT_EQ(interface_config_json(*settings.value().url, settings.value().anon_key, settings.value().admin_email),
            R"({"adminEmail":"a@b.ci","anonKey":"from-file","url":"https://shop.example.com"})");

  // The variables replace both the address and the key from the same file, which is still present.
  variables["KORVAL_BACKEND_URL"] = "http://127.0.0.1:8000";
  variables["KORVAL_ANON_KEY"] = "from-env";
  settings = load_backend_settings(file, environment());
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings.value().url->to_string(), "http://127.0.0.1:8000");
  EXPECT_EQ(settings.value().anon_key, "from-env");
}

// Failure messages are in French and are checked as exact text where they name the cause.
TEST_F(BackendSettingsFile, BadSettingsAreReportedWithTheirCause) {
  auto settings = load_backend_settings(write("{ not json"), environment());
  ASSERT_FALSE(settings.ok());
  EXPECT_NE(settings.error().find("n'est pas un objet JSON valide"), std::string::npos);

  settings = load_backend_settings(write(R"({"backend_url": "https://shop.example.com"})"), environment());
  ASSERT_FALSE(settings.ok());
  EXPECT_EQ(settings.error(), "clé anonyme manquante pour le serveur https://shop.example.com");

  // An address carrying "; script-src *" is refused; a parsed address ends up in the policy text
  // that build_policy concatenates, where it would add a directive.
  settings = load_backend_settings(write(R"({"backend_url": "https://a.com; script-src *", "anon_key": "k"})"),
                                   environment());
  ASSERT_FALSE(settings.ok());
  EXPECT_EQ(settings.error(), "adresse du serveur invalide : https://a.com; script-src *");
}

TEST(BackendUrl, ParsesWhatAPolicyCanNameAndRefusesTheRest) {
  const struct {
    const char* text;
    const char* origin;  // nullptr: refused
    bool loopback;
  } cases[] = {
      {"https://abcd.supabase.co", "https://abcd.supabase.co", false},
      {"HTTPS://Shop.Example.COM:8443/base/", "https://shop.example.com:8443", false},
      {"http://127.0.0.1:54321", "http://127.0.0.1:54321", true},
      {"http://localhost:3000", "http://localhost:3000", true},
      {"http://[::1]:8080", "http://[::1]:8080", true},
      {"http://192.168.1.20:8000", "http://192.168.1.20:8000", false},
      {"ftp://example.com", nullptr, false},
      {"example.com", nullptr, false},
      {"https://", nullptr, false},
      {"https://user:pw@example.com", nullptr, false},
      {"https://example.com:0", nullptr, false},
      {"https://example.com:99999", nullptr, false},
      {"https://example.com:", nullptr, false},
      {"https://exa mple.com", nullptr, false},
      {"https://example.com/a b", nullptr, false},
      {"https://example.com/?q=1", nullptr, false},
      {"https://*.example.com", nullptr, false},
  };
  for (const auto& c : cases) {
    const auto url = parse_backend_url(c.text);
    if (c.origin == nullptr) {
      EXPECT_FALSE(url.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.text;
    EXPECT_EQ(url->origin(), c.origin);
    EXPECT_EQ(url->is_loopback(), c.loopback) << c.text;
  }
}

}  // namespace
}  // namespace korval::config
