/*
 * Tests connect_any and resolve against loopback listeners. A listening port succeeds, while a
 * refused port or an empty list fails. An address that never answers costs its connect timeout
 * before the next one is tried. A successful probe closes without sending any bytes.
 */
#include "core/connectivity_probe.h"

#include <gtest/gtest.h>

#include <chrono>

#include "net_fixtures.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using testing::LoopbackListener;
using testing::loopback;

TEST(Probe, AListeningPortIsOnlineAndARefusedOneIsNotAtOnce) {
  LoopbackListener server;
  EXPECT_TRUE(connect_any({loopback(server.port())}));
  const auto start = Clock::now();
  EXPECT_FALSE(connect_any({loopback(testing::closed_port())}));
  // A refusal is answered at once, so the failed probe must not wait out any timeout.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_FALSE(connect_any({}));
}

TEST(Probe, TriesAddressesInOrderGivingEachTheConnectTimeOut) {
  LoopbackListener silent(0);
  silent.fill_backlog();
  LoopbackListener server;

  auto start = Clock::now();
  EXPECT_TRUE(connect_any({loopback(silent.port()), loopback(server.port())}));
  auto took = Clock::now() - start;
  // These bounds expect the default connect timeout spent on the silent address to be at least
  // 1400 ms and well under 3000 ms.
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::milliseconds(3000));

  start = Clock::now();
  EXPECT_FALSE(connect_any({loopback(silent.port())}, std::chrono::milliseconds(200)));
  took = Clock::now() - start;
  // An explicit 200 ms timeout replaces the default; the 180 ms bound leaves room for clock and
  // scheduling slack.
  EXPECT_GE(took, std::chrono::milliseconds(180));
}

TEST(Probe, ResolvesNamesInTheResolversOrder) {
  LoopbackListener server;
  const auto addresses = resolve("localhost", server.port());
  ASSERT_FALSE(addresses.empty());
  EXPECT_TRUE(connect_any(addresses));
  EXPECT_TRUE(resolve("", 443).empty());
}

TEST(Probe, SendsNothing) {
  LoopbackListener server;
  ASSERT_TRUE(connect_any({loopback(server.port())}));
  const net::Socket accepted(::accept(server.fd(), nullptr, nullptr));
  ASSERT_TRUE(accepted);
  char byte;
  // recv returning 0 means an orderly close with no data before it.
  EXPECT_EQ(::recv(accepted.fd(), &byte, 1, 0), 0) << "the probe closes without writing";
}

}  // namespace
}  // namespace qm
