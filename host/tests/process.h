#pragma once
// Child processes and loopback HTTP for the tests that run real programs.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::testing {

// A child in its own process group, stopped (with its own children) when
// the object goes away.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& output_file = "/dev/null");
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit code once the child has ended within `limit`; nullopt if it is
  // still running (or was killed by a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  bool running();
  void stop();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// The environment of this process with `overrides` applied (an empty value
// removes the variable).
std::map<std::string, std::string> environment_with(const std::map<std::string, std::string>& overrides);

// GET http://127.0.0.1:<port><path>; the body of a 2xx answer, else nullopt.
std::optional<std::string> http_get(std::uint16_t port, const std::string& path);

// A TCP port free on 127.0.0.1 right now.
std::uint16_t free_port();

// True when something accepts connections on 127.0.0.1:<port>.
bool port_open(std::uint16_t port);

}  // namespace qm::testing
