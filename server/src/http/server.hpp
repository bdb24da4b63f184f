// The HTTP/1.1 server: one acceptor, one event loop per worker thread,
// keep-alive sessions with size limits and timeouts. It hands each complete
// request to one handler function and writes back what it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/message.hpp"

namespace korval::http {

using Handler = std::function<Response(const Request&)>;

struct ServerLimits {
  std::size_t max_header_bytes = 16 * 1024;
  std::size_t max_body_bytes = 8 * 1024 * 1024;
  int read_timeout_seconds = 30;       // a request must arrive whole within this
  int idle_timeout_seconds = 75;       // keep-alive connection with no request
  std::size_t max_connections = 1024;
};

class Server {
 public:
  Server(std::string address, std::uint16_t port, int threads, ServerLimits limits, Handler handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The bound port (useful with port 0).
  std::uint16_t port() const;
  // Serves until SIGINT/SIGTERM or stop(); requests in flight finish first.
  void run(const std::function<void()>& on_ready);
  void stop();

 
  struct Impl;  // public so the connection sessions can reach it

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korval::http
