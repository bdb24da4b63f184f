// POSIX implementation of the local server: fork/exec with the child tied to the host's
// life (PR_SET_PDEATHSIG), a readiness probe over a plain socket, and a clean stop.
#include "platform/local_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

namespace korval::platform {
namespace {

namespace fs = std::filesystem;

// If /proc/self/exe cannot be read, the path is empty and the candidates built from it become
// relative to the current folder.
fs::path own_executable_folder() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// The regular-file check is needed because directories also pass X_OK.
bool is_executable(const fs::path& file) { return access(file.c_str(), X_OK) == 0 && fs::is_regular_file(file); }

// Runs argv to completion and returns what it wrote on standard output.
Result<std::string> capture_output(const std::vector<std::string>& arguments) {
  // The child's stdout goes into the pipe. The parent closes its write end so that read reaches
  // end of file once the child exits.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return Failure{"pipe impossible"};
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // argv points into the caller's strings, which stay alive until waitpid returns.
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return Failure{"impossible de lancer " + arguments[0]};
  }
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execv(argv[0], argv.data());
    // If exec fails, status 127 makes the caller report a failure.
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string output;
  std::array<char, 4096> buffer{};
  ssize_t count = 0;
  while ((count = read(pipe_ends[0], buffer.data(), buffer.size())) > 0) output.append(buffer.data(), count);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal counts as a failure, just like a non-zero exit.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Failure{arguments[0] + " " + arguments[1] + " a échoué"};
  }
  return output;
}

std::string trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  // All-blank text yields an empty string, which read_anon_key treats as a failure.
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// One HTTP GET on 127.0.0.1:port; true when the status line says 200.
bool answers_ok(unsigned port, const char* path) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A one-second receive timeout keeps a server that accepts but never replies from stalling the
  // readiness loop.
  timeval timeout{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = std::string("GET ") + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      std::array<char, 64> reply{};
      // Only the start of the status line is needed; at most 63 bytes are read.
      const ssize_t count = recv(fd, reply.data(), reply.size() - 1, 0);
      const std::string status(reply.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
      // In "HTTP/1.1 200 OK", " 200" starts at index 8, which is the space after the version; a "
      // 200" found anywhere else does not count.
      ok = status.starts_with("HTTP/1.") && status.find(" 200") == 8;
    }
  }
  close(fd);
  return ok;
}

}  // namespace

// A non-empty KORVAL_SERVER_BIN is the only place looked at: if it is not executable, no other
// location is tried.
std::optional<fs::path> find_server_executable() {
  if (const char* configured = std::getenv("KORVAL_SERVER_BIN"); configured != nullptr && *configured != '\0') {
    return is_executable(configured) ? std::optional<fs::path>(configured) : std::nullopt;
  }
  const fs::path here = own_executable_folder();
  for (const fs::path& candidate : {here / "korval-server", here / ".." / "server" / "korval-server"}) {
    if (is_executable(candidate)) return fs::weakly_canonical(candidate);
  }
  // PATH entries are tried in order. An empty entry yields the relative path "korval-server".
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / "korval-server";
      if (is_executable(candidate)) return candidate;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return std::nullopt;
}

// The port field is zero, so the kernel assigns a free port on loopback; getsockname reads it back
// before the socket is closed.
Result<unsigned> find_free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{"socket impossible"};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  if (!bound) return Failure{"aucun port libre sur 127.0.0.1"};
  return static_cast<unsigned>(ntohs(address.sin_port));
}

LocalServer::LocalServer(fs::path executable, fs::path data_folder, unsigned port, std::string admin_email)
    : executable_(std::move(executable)), data_folder_(std::move(data_folder)), port_(port),
      admin_email_(std::move(admin_email)) {}

// Destroying the object stops the child too, so no server outlives its owner.
LocalServer::~LocalServer() { stop(); }

// The data folder is created before the command runs, as the command needs it; trim removes the
// trailing newline from the key.
Result<std::string> LocalServer::read_anon_key() const {
  std::error_code error;
  fs::create_directories(data_folder_, error);
  auto output = capture_output({executable_.string(), "anon-key", "--data", data_folder_.string()});
  if (!output.ok()) return output;
  const std::string key = trim(output.value());
  if (key.empty()) return Failure{"korval-server anon-key n'a rien écrit"};
  return key;
}

// The arguments, argv and log path are all built before fork, so the child only calls exec-related
// system functions.
Result<bool> LocalServer::start() {
  const std::string log_file = (data_folder_ / "korval-server.log").string();
  std::vector<std::string> arguments{executable_.string(), "--listen", "127.0.0.1", "--port",
                                     std::to_string(port_), "--data", data_folder_.string()};
  if (!admin_email_.empty()) {
    arguments.emplace_back("--admin-email");
    arguments.push_back(admin_email_);
  }
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Captured before fork so the child can tell whether its parent already exited before the death
  // signal was armed.
  const pid_t parent = getpid();

  // The lock is held across fork so stop and the readiness loop never read pid_ while it is being
  // set.
  std::lock_guard lock(mutex_);
  pid_ = fork();
  if (pid_ < 0) return Failure{"impossible de lancer korval-server"};
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the host, even if it crashes
    // If the parent died before prctl, the death signal would never come, so the child leaves at
    // once.
    if (getppid() != parent) _exit(1);
    // Output is appended to the log across runs, and the file is readable only by its owner.
    const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      close(log);
    }
    setpgid(0, 0);  // a terminal's Ctrl+C reaches the host, which then stops the server
    execv(argv[0], argv.data());
    _exit(127);
  }
  return true;
}

// Callers hold mutex_. A waitpid error such as no such child counts as exited, so pid_ is never
// left pointing at a process that was already reaped.
bool LocalServer::reap_if_exited() {
  int status = 0;
  if (pid_ <= 0) return true;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_ || done < 0) {
    pid_ = -1;
    return true;
  }
  return false;
}

Result<bool> LocalServer::wait_until_ready(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The loop tries both endpoints every 50 ms and checks for early exit between attempts;
  // stopping_ is read without the lock.
  while (std::chrono::steady_clock::now() < deadline && !stopping_) {
    if (answers_ok(port_, "/auth/v1/settings") || answers_ok(port_, "/rest/v1/")) return true;
    {
      std::lock_guard lock(mutex_);
      // An exit before the server answers is reported with the log path, since the child's output
      // only goes there.
      if (reap_if_exited()) {
        return Failure{"korval-server s'est arrêté au démarrage (voir " +
                       (data_folder_ / "korval-server.log").string() + ")"};
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (stopping_) return Failure{"korval-server arrêté avant d'être prêt"};
  return Failure{"korval-server ne répond pas sur le port " + std::to_string(port_)};
}

void LocalServer::stop() {
  // The flag is set before the lock is taken so a running readiness loop ends at its next check.
  stopping_ = true;
  std::lock_guard lock(mutex_);
  // If the server never started or was already reaped, there is nothing to stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int waited = 0; waited < 100; ++waited) {  // up to 5 s
    if (reap_if_exited()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // SIGKILL is only sent after about 5 s without an exit, and the blocking waitpid then reaps the
  // child.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace korval::platform
