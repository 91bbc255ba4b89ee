#pragma once
// Loopback servers for socket tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/connectivity_probe.h"
#include "core/net.h"

namespace qm::testing {

inline SocketAddress loopback(std::uint16_t port) {
  SocketAddress address;
  auto* in = reinterpret_cast<sockaddr_in*>(&address.storage);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.length = sizeof(sockaddr_in);
  return address;
}

// A listener on a free loopback port. With `backlog` 0 and one pending
// connection queued (`fill_backlog`), further connects get no answer and
// time out, like an address that drops packets.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 16) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    auto address = loopback(0);
    ::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address.storage), address.length);
    ::listen(socket_.fd(), backlog);
    socklen_t length = address.length;
    ::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address.storage), &length);
    port_ = ntohs(reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port);
  }
  void fill_backlog() {
    const auto address = loopback(port_);
    held_.push_back(net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&address.storage),
                                              address.length, std::chrono::milliseconds(500)));
  }
  std::uint16_t port() const { return port_; }
  int fd() const { return socket_.fd(); }

 private:
  net::Socket socket_;
  std::uint16_t port_ = 0;
  std::vector<net::Socket> held_;
};

// Everything the peer sends until it closes.
inline std::string read_all(const net::Socket& socket) {
  std::string received;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(socket.fd(), buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<std::size_t>(n));
  return received;
}

// A port on which nothing listens (bound, then closed again).
inline std::uint16_t closed_port() { return LoopbackListener().port(); }

}  // namespace qm::testing
