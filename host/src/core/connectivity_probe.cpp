/*
 * Judges network reachability by resolving the configured probe host and trying a TCP connection
 * to each resolved address in turn until one succeeds. is_online reads the target, resolve turns
 * it into addresses, and connect_any tries them. A zero port or empty host counts as offline.
 */
#include "core/connectivity_probe.h"

#include <netdb.h>

#include <cstring>

#include "core/app_config.h"
#include "core/net.h"

namespace qm {

// Empty host or resolver failure gives an empty list; both IPv4 and IPv6 stream addresses are
// kept, skipping any too large for the storage.
std::vector<SocketAddress> resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return {};
  std::vector<SocketAddress> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses;
}

// Tries addresses in resolver order; an empty list answers false.
bool connect_any(const std::vector<SocketAddress>& addresses, std::chrono::milliseconds timeout) {
  for (const auto& address : addresses) {
    // The socket closes as soon as it goes out of scope; a failure just
    // moves on to the next address.
    if (net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&address.storage), address.length,
                                  timeout)) {
      return true;
    }
  }
  return false;
}

bool is_online() {
  const auto target = config::live_probe_target();
  if (target.port == 0) return false;
  // Uses the timeout default declared for connect_any, since none is passed.
  return connect_any(resolve(target.host, target.port));
}

}  // namespace qm
