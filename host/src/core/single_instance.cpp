#include "core/single_instance.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>
#include <thread>

#include "core/app_config.h"

namespace qm {

std::optional<sockaddr_in> parse_ipv4_endpoint(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string host(text.substr(0, colon));
  const std::string_view port_text = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
    return std::nullopt;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::nullopt;
  return address;
}

bool hand_off_to_running_instance() {
  // The endpoint is a constant and always parses; were it ever not to, the
  // guard is skipped and start-up goes on.
  const auto endpoint = parse_ipv4_endpoint(kWakeEndpoint);
  if (!endpoint) return false;
  const net::Socket socket = net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&*endpoint),
                                                  sizeof *endpoint, kWakeConnectTimeout);
  if (!socket) return false;
  // Whether the message arrives or not, the other instance owns the port and
  // this process must not start a second window.
  (void)net::write_all(socket, kWakeMessage);
  return true;
}

void bring_forward(Window& window) {
  // Each request is made regardless of the others; failures are ignored.
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

void focus_main_window(App& app) {
  if (Window* window = app.find_window(config::kMainWindowLabel)) bring_forward(*window);
}

net::Socket bind_wake_listener() {
  const auto endpoint = parse_ipv4_endpoint(kWakeEndpoint);
  if (!endpoint) return {};
  net::Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!listener) return {};
  // SO_REUSEADDR lets a restarted instance bind while old connections sit in
  // TIME_WAIT; on Linux it never lets two live listeners share the port.
  const int on = 1;
  (void)::setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&*endpoint), sizeof *endpoint) != 0 ||
      ::listen(listener.fd(), 16) != 0) {
    return {};
  }
  return listener;
}

void serve_wake_connections(const net::Socket& listener, App& app) {
  for (;;) {
    const net::Socket connection(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) return;  // listener gone
      // Other accept errors (a peer that reset, no descriptors left) are
      // dropped; the short pause keeps a persistent error from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // One read of at most 16 bytes, bounded in time. What arrives, and
    // whether anything does, does not matter: every connection is a wake-up.
    std::array<char, kWakeBufferSize> buffer{};
    pollfd readable{connection.fd(), POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(kWakeReadTimeout.count())) > 0) {
      (void)::recv(connection.fd(), buffer.data(), buffer.size(), 0);
    }
    app.run_on_ui([&app] { focus_main_window(app); });
  }
}

void run_wake_listener(App& app) {
  const net::Socket listener = bind_wake_listener();
  if (!listener) return;  // port taken: run on without a wake-up listener
  serve_wake_connections(listener, app);
}

}  // namespace qm
