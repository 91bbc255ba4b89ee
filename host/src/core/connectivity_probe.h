#pragma once
// Whether the live platform can be reached, judged only by whether a TCP
// connection to its host and port can be opened. Nothing is sent.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

inline constexpr std::chrono::milliseconds kProbeConnectTimeout{1500};

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// The system resolver's answer for host and port, in its order (IPv4 and
// IPv6 alike); empty when resolution fails.
std::vector<SocketAddress> resolve(const std::string& host, std::uint16_t port);

// Tries each address in order, each with `timeout`; true at the first
// connection that opens (closed again at once).
bool connect_any(const std::vector<SocketAddress>& addresses,
                 std::chrono::milliseconds timeout = kProbeConnectTimeout);

// The probe of the live platform. Blocking; keeps no state, so probes on
// different threads are independent.
bool is_online();

}  // namespace qm
