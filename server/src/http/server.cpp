/*
 * Runs the HTTP server on Boost.Beast. One accept loop hands each new socket, in turn, to one of
 * several single-threaded worker loops, where a Session reads a request, converts it to the plain
 * Request, calls the handler and writes back the converted Response. Server::Impl holds the shared
 * state: limits, handler and the set of live sessions, guarded by a mutex because sessions remove
 * themselves from worker threads. Shutdown closes the acceptor, asks each session to stop and
 * drops the work guards, so each worker returns once its sessions are done.
 */
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "observe/log.hpp"

namespace korval::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

Request to_request(bhttp::request<bhttp::string_body>& message, const std::string& peer) {
  Request r;
  r.method = std::string(message.method_string());
  std::string target(message.target());
  // The path ends at the first '?'; with none, substr takes the whole target and the query stays
  // empty.
  auto question = target.find('?');
  r.path = target.substr(0, question);
  if (question != std::string::npos) r.query = target.substr(question + 1);
  for (const auto& field : message) {
    std::string name(field.name_string());
    // Lower-cased here so Request::header can compare names exactly.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  r.body = std::move(message.body());
  r.peer = peer;
  return r;
}

bhttp::response<bhttp::string_body> to_message(Response& response, unsigned version, bool keep_alive) {
  bhttp::response<bhttp::string_body> message{static_cast<bhttp::status>(response.status), version};
  for (auto& [name, value] : response.headers) message.set(name, value);
  // Set after the handler's headers, so it replaces any Server header they carry.
  message.set(bhttp::field::server, "korval-server");
  message.keep_alive(keep_alive);
  // Read before the body moves, so a HEAD answer still reports the length of the body it leaves
  // out.
  std::size_t length = response.body.size();
  if (!response.head_only) message.body() = std::move(response.body);
  message.content_length(length);
  return message;
}

}  // namespace

class Session;

struct Server::Impl {
  std::string address;
  std::uint16_t requested_port;
  int thread_count;
  ServerLimits limits;
  Handler handler;

  // Runs only the acceptor and the signal wait, on the thread that calls run.
  asio::io_context accept_context{1};
  std::vector<std::unique_ptr<asio::io_context>> workers;
  // Keep each worker loop running while it has no session; shutdown clears them.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  tcp::acceptor acceptor{accept_context};
  asio::signal_set signals{accept_context, SIGINT, SIGTERM};
  std::size_t next_worker = 0;
  std::atomic<bool> stopping{false};

  std::mutex sessions_mutex;
  // Holds one reference per open session; close removes it, and the running handler's captured
  // pointer keeps the object alive until it returns.
  std::set<std::shared_ptr<Session>> sessions;

  void accept();
  void shutdown();
};

// One TCP connection: reads requests one after the other, answers each.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server::Impl& server) : stream_(std::move(socket)), server_(server) {
    beast::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = endpoint.address().to_string();
  }

  // The socket was accepted onto a worker loop, so reading starts on that worker's thread.
  void start() { asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); }); }

  // Called at shutdown: an idle connection closes now, a busy one after its answer.
  void stop() {
    // Posted so closing_ and busy_ are only touched on the session's own thread. Closing the
    // socket aborts the pending operation, whose handler then calls close and leaves the set.
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
      self->closing_ = true;
      if (!self->busy_) {
        beast::error_code ec;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->stream_.close();
      }
    });
  }

 private:
  void read() {
    if (closing_) return close();
    // A Beast parser serves one message, so each request gets a fresh one with the limits applied.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.max_header_bytes));
    parser_->body_limit(server_.limits.max_body_bytes);
    // With the defaults, the first request must arrive within 30 seconds; later ones on a
    // kept-alive connection may wait 75.
    stream_.expires_after(std::chrono::seconds(first_request_ ? server_.limits.read_timeout_seconds
                                                               : server_.limits.idle_timeout_seconds));
    bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    first_request_ = false;
    // Ordinary ends of a connection: closed without an answer.
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::bad_descriptor) {
      return close();
    }
    if (ec) {
      // Malformed or oversized: answer 4xx once, then close.
      Response response;
      // A body beyond max_body_bytes gives 413, an oversized header 431, anything else 400. The
      // request's version is unknown, so the answer uses HTTP/1.1 with keep-alive off.
      response.status = ec == bhttp::error::body_limit ? 413 : ec == bhttp::error::header_limit ? 431 : 400;
      response.set("Content-Type", "application/json; charset=utf-8");
      response.body = R"({"code":"PGRST100","message":"Malformed HTTP request","details":null,"hint":null})";
      return write(to_message(response, 11, false), false);
    }
    // A stop arriving while the handler runs then waits for the answer instead of cutting it.
    busy_ = true;
    auto message = parser_->release();
    // During shutdown keep-alive is off, so the connection closes after this answer.
    bool keep_alive = message.keep_alive() && !closing_ && !server_.stopping;
    unsigned version = message.version();
    Request request = to_request(message, peer_);
    Response response;
    try {
      response = server_.handler(request);
    } catch (const std::exception& e) {
      observe::log(observe::Level::error, std::string("handler failed: ") + e.what());
      // Handler exceptions never reach Beast: the client gets a generic 500 and the reason goes
      // only to the log.
      response = json_response(500, R"({"code":"500","message":"internal error","details":null,"hint":null})");
    }
    write(to_message(response, version, keep_alive), keep_alive);
  }

  void write(bhttp::response<bhttp::string_body> message, bool keep_alive) {
    // The message must outlive the async write, so it lives on the heap and the completion handler
    // holds it.
    auto shared = std::make_shared<bhttp::response<bhttp::string_body>>(std::move(message));
    stream_.expires_after(std::chrono::seconds(server_.limits.read_timeout_seconds));
    bhttp::async_write(stream_, *shared, [self = shared_from_this(), shared, keep_alive](beast::error_code ec, std::size_t) {
      self->busy_ = false;
      // read checks closing_, so a connection stopped while busy closes there instead of reading
      // again.
      if (ec || !keep_alive) return self->close();
      self->read();
    });
  }

  void close() {
    beast::error_code ec;
    // Errors are ignored because the socket is closed either way.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
    std::lock_guard lock(server_.sessions_mutex);
    server_.sessions.erase(shared_from_this());
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Server::Impl& server_;
  std::string peer_;
  bool busy_ = false;
  bool closing_ = false;
  bool first_request_ = true;
};

void Server::Impl::accept() {
  auto& worker = *workers[next_worker];
  // Round-robin: with 4 workers, connections go to workers 0, 1, 2, 3, 0 and so on.
  next_worker = (next_worker + 1) % workers.size();
  acceptor.async_accept(worker, [this](beast::error_code ec, tcp::socket socket) {
    // An aborted accept or a stop arms no further accept, so the accept loop can run out of work.
    if (ec == asio::error::operation_aborted || stopping) return;
    if (!ec) {
      std::lock_guard lock(sessions_mutex);
      if (sessions.size() >= limits.max_connections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        auto session = std::make_shared<Session>(std::move(socket), *this);
        sessions.insert(session);
        session->start();
      }
    }
    // Re-armed after every other outcome, errors and refused connections included.
    accept();
  });
}

void Server::Impl::shutdown() {
  // Only the first call proceeds; a signal and stop() can both arrive.
  if (stopping.exchange(true)) return;
  beast::error_code ec;
  acceptor.close(ec);
  // With the acceptor closed and the signal wait cancelled, accept_context has nothing left and
  // its run returns.
  signals.cancel(ec);
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(sessions_mutex);
    // Copied under the lock, then each session is stopped outside it.
    open.assign(sessions.begin(), sessions.end());
  }
  for (auto& session : open) session->stop();
  guards.clear();  // workers end when their last session has closed
}

Server::Server(std::string address, std::uint16_t port, int threads, ServerLimits limits, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(address);
  impl_->requested_port = port;
  // hardware_concurrency may report 0, hence the floor of one thread.
  impl_->thread_count = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  for (int i = 0; i < impl_->thread_count; ++i) {
    impl_->workers.push_back(std::make_unique<asio::io_context>(1));
    impl_->guards.push_back(asio::make_work_guard(*impl_->workers.back()));
  }
  // Bound in the constructor so port() works before run; with port 0 the system picks one. A bad
  // address or a taken port throws here.
  tcp::endpoint endpoint(asio::ip::make_address(impl_->address), port);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen(asio::socket_base::max_listen_connections);
}

Server::~Server() = default;

std::uint16_t Server::port() const { return impl_->acceptor.local_endpoint().port(); }

void Server::run(const std::function<void()>& on_ready) {
  // Armed before accepting, so a signal ends the server whenever it comes.
  impl_->signals.async_wait([this](beast::error_code ec, int) {
    if (!ec) impl_->shutdown();
  });
  impl_->accept();
  std::vector<std::thread> threads;
  for (auto& worker : impl_->workers) threads.emplace_back([&worker] { worker->run(); });
  if (on_ready) on_ready();
  // Blocks until shutdown; the joins then wait for each worker to finish its sessions.
  impl_->accept_context.run();
  for (auto& thread : threads) thread.join();
}

void Server::stop() {
  // Posted so shutdown runs on the accept thread, as on the signal path.
  asio::post(impl_->accept_context, [this] { impl_->shutdown(); });
}

}  // namespace korval::http
