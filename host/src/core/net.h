#pragma once
// Small TCP helpers shared by the single-instance guard and the probe.
#include <sys/socket.h>

#include <chrono>
#include <string_view>
#include <utility>

namespace qm::net {

// Owns a socket descriptor and closes it when it goes out of scope.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens a TCP connection, giving up after `timeout`. An invalid Socket means
// the connection could not be made (refused, timed out, any other error).
Socket connect_with_timeout(const sockaddr* address, socklen_t length,
                            std::chrono::milliseconds timeout);

// Writes all of `data`; false when the peer or the socket failed first.
bool write_all(const Socket& socket, std::string_view data);

}  // namespace qm::net
