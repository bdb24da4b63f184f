// A host application over the fixture table, with its log lines and opened links
// captured, for tests that go through serve() and invoke() as the web view does.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "app/host_application.hpp"
#include "config/backend_settings.hpp"

namespace korval::testing {

struct HostUnderTest {
  std::vector<std::string> log;
  std::vector<std::string> opened;
  app::HostApplication application;

  explicit HostUnderTest(const std::string& backend = "https://shop.example.com")
      : application(assets::embedded_asset_table(),
                    security::backend_sources(*config::parse_backend_url(backend)), ready_config(backend),
                    {[this](const std::string& line) { log.push_back(line); },
                     [this](const std::string& address) { opened.push_back(address); }}) {}

  static std::shared_future<Result<std::string>> ready_config(const std::string& backend) {
    std::promise<Result<std::string>> promise;
    promise.set_value(config::interface_config_json(*config::parse_backend_url(backend), "anon-key"));
    return promise.get_future().share();
  }
};

}  // namespace korval::testing
