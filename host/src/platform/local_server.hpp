// Runs korval-server for a single-PC shop when no backend is configured: on 127.0.0.1
// with a free port and its data in the user's data folder; stops it with the host.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace korval::platform {

// KORVAL_SERVER_BIN, else korval-server beside the host executable (or in the build
// tree's server/ folder), else on the PATH.
std::optional<std::filesystem::path> find_server_executable();

// A port on 127.0.0.1 that nobody listens on right now.
Result<unsigned> find_free_port();

class LocalServer {
 public:
  // admin_email: the super-administrator account, passed on when set.
  LocalServer(std::filesystem::path executable, std::filesystem::path data_folder, unsigned port,
              std::string admin_email = {});
  ~LocalServer();  // stops the server
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // `korval-server anon-key --data DIR`.
  Result<std::string> read_anon_key() const;

  // Starts the server; its output goes to korval-server.log in the data folder.
  Result<bool> start();

  // Polls GET /auth/v1/settings and GET /rest/v1/ until one answers 200, the server exits, stop() is
  // called, or the time runs out. May run on another thread than stop().
  Result<bool> wait_until_ready(std::chrono::milliseconds timeout);

  // SIGTERM, then SIGKILL if it has not exited within a few seconds.
  void stop();

  unsigned port() const { return port_; }

 private:
  // True (and forgets the process) when it has exited. Call with mutex_ held.
  bool reap_if_exited();

  std::filesystem::path executable_;
  std::filesystem::path data_folder_;
  unsigned port_;
  std::string admin_email_;
  std::mutex mutex_;  // guards pid_: the readiness wait and stop() may race
  int pid_ = -1;
  std::atomic<bool> stopping_{false};
};

}  // namespace korval::platform
