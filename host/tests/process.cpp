#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/net.h"
#include "net_fixtures.h"

extern char** environ;

namespace qm::testing {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& output_file) {
  // The char* arrays point into argv and env_text, which both outlive the posix_spawn call. Each
  // array ends with the null entry that posix_spawn requires.
  std::vector<std::string> env_text;
  for (const auto& [key, value] : env) env_text.push_back(key + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Both streams go to the same file: stdout is opened in append mode, then duplicated onto
  // stderr.
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child lead a new group whose id is its own pid, which is what lets
  // stop() signal -pid_.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // posix_spawn does not search PATH, so argv[0] must be a path. On failure pid_ stays -1 and
  // started() reports false.
  if (posix_spawn(&pid_, args[0], &files, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
}

Child::~Child() { stop(); }

std::optional<int> Child::wait_exit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Polls every 5 ms without blocking; a zero limit still makes one waitpid call. Once reaped_ is
  // set, waitpid is never called on this pid again.
  while (!reaped_ && pid_ > 0) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      reaped_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal is reaped but yields nullopt, the same as a child that is still
  // running.
  if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

bool Child::running() {
  (void)wait_exit(std::chrono::milliseconds(0));
  return pid_ > 0 && !reaped_;
}

void Child::stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  // wait_exit also returns nullopt for a child that the SIGTERM killed, so reaped_ is checked
  // again before escalating to SIGKILL and a blocking waitpid.
  if (!reaped_ && !wait_exit(std::chrono::seconds(5)) && !reaped_) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  ::kill(-pid_, SIGKILL);  // the group's other members (web processes)
  // Resetting pid_ makes later calls, including the one from the destructor, return at once.
  pid_ = -1;
}

std::map<std::string, std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> env;
  // Each entry is split at its first '=', so values may themselves contain '='. Entries without
  // any '=' are skipped.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : overrides) {
    // An empty value therefore cannot be set; it can only be used to remove the variable.
    if (value.empty()) {
      env.erase(key);
    } else {
      env[key] = value;
    }
  }
  return env;
}

std::optional<std::string> http_get(std::uint16_t port, const std::string& path) {
  const auto address = loopback(port);
  const net::Socket socket = net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&address.storage),
                                                       address.length, std::chrono::milliseconds(500));
  if (!socket) return std::nullopt;
  // The 5 s receive time-out bounds read_all against a server that never closes. HTTP/1.0 with
  // Connection: close asks the server to close after one answer.
  timeval limit{5, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (!net::write_all(socket, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
    return std::nullopt;
  }
  const std::string response = read_all(socket);
  // Index 9 is the first status digit. For example, "HTTP/1.1 204 No Content" passes and "HTTP/1.1
  // 404" does not. A 2xx answer without a blank line gives an empty body.
  if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12 || response[9] != '2') return std::nullopt;
  const auto body = response.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : response.substr(body + 4);
}

// The port is read from a temporary listener and nothing reserves it afterwards, so another
// program may take it before the caller binds it.
std::uint16_t free_port() { return LoopbackListener().port(); }

bool port_open(std::uint16_t port) {
  const auto address = loopback(port);
  return static_cast<bool>(net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&address.storage),
                                                     address.length, std::chrono::milliseconds(300)));
}

}  // namespace qm::testing
