// Runs on the fixed wake-up port 127.0.0.1:45981 (one test at a time).
#include "core/single_instance.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net_fixtures.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The endpoint must be a dotted IPv4 address, a colon and a decimal port no higher than 65535. A
// missing port, an empty port, a hostname, IPv6 text and trailing non-digits are all refused.
TEST(WakeEndpoint, ParsesAsAnIpv4SocketAddress) {
  const auto endpoint = parse_ipv4_endpoint(kWakeEndpoint);
  ASSERT_TRUE(endpoint.has_value());
  EXPECT_EQ(ntohs(endpoint->sin_port), 45981);
  EXPECT_EQ(ntohl(endpoint->sin_addr.s_addr), INADDR_LOOPBACK);
  for (const char* bad : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "localhost:45981", "::1:45981",
                          "127.0.0.1:45x"}) {
    EXPECT_FALSE(parse_ipv4_endpoint(bad).has_value()) << bad;
  }
  EXPECT_EQ(kWakeMessage, "SHOW\n");
}

// An App whose only window request that matters here is the focus sequence.
class CountingApp : public App {
 public:
  Window* find_window(std::string_view) override { return nullptr; }
  // The UI request is counted and never run. The counter is atomic because the serving thread
  // writes it while the test thread reads it.
  void run_on_ui(std::function<void()>) override { wakeups.fetch_add(1); }
  void exit(int) override {}
  std::atomic<int> wakeups{0};

  // Polls every 5 ms until count wake-ups have arrived or limit has passed, and returns whether
  // the count was reached.
  bool wait_for(int count, std::chrono::milliseconds limit) const {
    const auto end = Clock::now() + limit;
    while (wakeups.load() < count && Clock::now() < end) std::this_thread::sleep_for(5ms);
    return wakeups.load() >= count;
  }
};

net::Socket connect_wake_port() {
  const auto endpoint = parse_ipv4_endpoint(kWakeEndpoint);
  // The dereference relies on kWakeEndpoint parsing, which the first test checks.
  return net::connect_with_timeout(reinterpret_cast<const sockaddr*>(&*endpoint), sizeof *endpoint, 300ms);
}

TEST(HandOff, NobodyListeningMeansPrimaryAtOnce) {
  const auto start = Clock::now();
  EXPECT_FALSE(hand_off_to_running_instance());
  // With nothing bound, the connect is refused at once, so the call must finish well inside the
  // 300 ms connect time.
  EXPECT_LT(Clock::now() - start, 300ms);
}

TEST(HandOff, ARunningInstanceGetsShowAndTheStartEndsWithinTheConnectTime) {
  const net::Socket listener = bind_wake_listener();
  ASSERT_TRUE(listener) << "the wake-up port is taken by another program";
  const auto start = Clock::now();
  EXPECT_TRUE(hand_off_to_running_instance());
  EXPECT_LT(Clock::now() - start, 300ms);

  // The connection completes in the listen backlog, so the hand-off can finish before this accept
  // runs. The bytes read back must be exactly the wake-up message.
  const net::Socket peer(::accept(listener.fd(), nullptr, nullptr));
  EXPECT_EQ(testing::read_all(peer), "SHOW\n");
}

TEST(WakeListener, EveryConnectionIsAWakeUpWhateverItSends) {
  const net::Socket listener = bind_wake_listener();
  ASSERT_TRUE(listener) << "the wake-up port is taken by another program";
  // While the first listener holds the port, a second bind must fail.
  EXPECT_FALSE(bind_wake_listener()) << "a second listener must not get the port";
  CountingApp app;
  std::thread serving([&] { serve_wake_connections(listener, app); });

  struct Peer {
    const char* name;
    std::string bytes;
    bool close_at_once;
  };
  // Each peer must count exactly one wake-up, whatever it sends. That includes bytes that are not
  // the message, nothing at all, 4096 bytes, and a peer that never closes.
  const std::vector<Peer> peers = {
      {"the wake-up message", "SHOW\n", true},
      {"garbage", "\x01\x02garbage\xff", true},
      {"nothing, then close", "", true},
      {"more than 16 bytes", std::string(4096, 'x'), true},
      {"nothing, and stays open", "", false},
      {"the wake-up message again", "SHOW\n", true},
  };
  int expected = 0;
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.name);
    const auto start = Clock::now();
    net::Socket client = connect_wake_port();
    ASSERT_TRUE(client);
    if (!peer.bytes.empty()) (void)net::write_all(client, peer.bytes);
    // Assigning an empty Socket is how the client drops its connection.
    if (peer.close_at_once) client = net::Socket();
    ASSERT_TRUE(app.wait_for(++expected, 2s));
    // A silent peer holds the listener no longer than the read time-out.
    EXPECT_LT(Clock::now() - start, kWakeReadTimeout + 1500ms);
    if (!peer.close_at_once) {
      // The listener closed its side without writing anything back.
      pollfd readable{client.fd(), POLLIN, 0};
      ASSERT_EQ(::poll(&readable, 1, 1000), 1);
      char byte;
      EXPECT_LE(::recv(client.fd(), &byte, 1, 0), 0);
    }
  }
  // A real hand-off after all those peers must still wake the app, showing none of them left the
  // listener stuck.
  EXPECT_TRUE(hand_off_to_running_instance());
  EXPECT_TRUE(app.wait_for(++expected, 2s));

  ::shutdown(listener.fd(), SHUT_RDWR);  // ends serving
  serving.join();
}

TEST(WakeListener, EndsQuietlyWhenThePortIsTaken) {
  const net::Socket other = bind_wake_listener();
  ASSERT_TRUE(other);
  CountingApp app;
  // If the port were free, the listener would keep serving and join would hang, so returning at
  // all is part of the check.
  std::thread listener([&] { run_wake_listener(app); });
  listener.join();  // returns instead of serving
  EXPECT_EQ(app.wakeups.load(), 0);
}

}  // namespace
}  // namespace qm
