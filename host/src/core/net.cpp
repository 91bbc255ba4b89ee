/*
 * Implements the TCP helpers: Socket is a move-only owner of a descriptor, connect_with_timeout
 * opens a connection within a time limit and returns a blocking Socket, and write_all sends over
 * that Socket until every byte has gone.
 */
#include "core/net.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qm::net {

// Closes the descriptor this object holds before taking the other's, so no descriptor leaks;
// self-move leaves everything as it was.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

Socket connect_with_timeout(const sockaddr* address, socklen_t length,
                            std::chrono::milliseconds timeout) {
  Socket socket(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket) return {};
  // Because the socket is non-blocking, connect usually returns EINPROGRESS; any other error fails
  // at once.
  if (::connect(socket.fd(), address, length) != 0) {
    if (errno != EINPROGRESS) return {};
    pollfd pending{socket.fd(), POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&pending, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // A poll result of 0 means the timeout passed with no connection, and a negative one means
    // poll failed; both give an invalid Socket.
    if (ready <= 0) return {};
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only means the attempt ended; SO_ERROR tells whether it succeeded, e.g. it holds
    // ECONNREFUSED when the port is closed.
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return {};
  }
  // Back to blocking mode for the simple writes that follow.
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK);
  return socket;
}

bool write_all(const Socket& socket, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer give an error here instead of a SIGPIPE; short sends are
    // handled by dropping the bytes already sent and looping.
    const ssize_t sent = ::send(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace qm::net
