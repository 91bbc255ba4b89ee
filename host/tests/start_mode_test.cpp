/*
 * Tests the choice between the live site and the offline bundle. A FakeApp logs each window
 * request into a CallLog. The network probe, the watcher-thread start and the watcher's sleep are
 * injected as lambdas, so each test can read back which requests were made and how the shared
 * ModeFlags changed. The flags offline_pinned and live_loaded decide whether the watcher probes at
 * all.
 */
#include "core/start_mode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "fakes.h"

namespace qm {
namespace {

using testing::CallLog;
using testing::FakeApp;
using Calls = std::vector<std::string>;

// These are the exact strings the fake logs for each navigation, so expected call lists compare as
// plain text.
const std::string kLive = "navigate " + config::live_url();
const std::string kOffline = "navigate " + config::offline_bundle_url();

TEST(ModeUrls, LiveIsTheOriginAtChatAndOfflineIsTheBundleAtTheChatRoute) {
  EXPECT_EQ(config::live_url(), std::string(config::kLiveOrigin) + "/chat");
  // The offline bundle's chat route sits in the fragment, after index.html.
  EXPECT_EQ(config::offline_bundle_url(),
            std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/index.html#/chat");
}

TEST(ShowMode, RecordsTheModeEvenWhenTheNavigationRequestFails) {
  // The flags must follow each call even when the fake window refuses every request.
  for (const bool fail : {false, true}) {
    CallLog log;
    FakeApp app(log);
    app.window.fail_actions = fail;
    ModeFlags flags;
    show_live(app.window, flags);
    EXPECT_TRUE(flags.live_loaded);
    show_offline(app.window, flags);
    EXPECT_FALSE(flags.live_loaded);
    EXPECT_EQ(log.calls, (Calls{kLive, kOffline}));
    EXPECT_FALSE(flags.offline_pinned) << "only tray commands pin";
  }
}

struct StartCase {
  const char* name;
  bool online;
  bool has_window;
  bool thread_starts;
  Calls calls;
  bool live_loaded;
  bool error;
};

TEST(ChooseStartMode, NavigatesByTheProbeThenStartsTheWatcher) {
  // With no window, neither the probe nor the thread starter is called and there is no error. When
  // the thread cannot start, the start page has already been shown and the error is still
  // reported.
  const std::vector<StartCase> cases = {
      {"online", true, true, true, {"probe", kLive, "thread"}, true, false},
      {"offline", false, true, true, {"probe", kOffline, "thread"}, false, false},
      {"no window: no probe, no watcher", true, false, true, {}, false, false},
      {"watcher thread cannot start", false, true, false, {"probe", kOffline, "thread"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    FakeApp app(log);
    app.has_window = c.has_window;
    auto flags = std::make_shared<ModeFlags>();
    const auto error = choose_start_mode(
        app, flags,
        [&] {
          log.add("probe");
          return c.online;
        },
        [&](std::function<void()>) {
          log.add("thread");
          return c.thread_starts;
        });
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(flags->live_loaded.load(), c.live_loaded);
    EXPECT_EQ(error.has_value(), c.error);
  }
}

struct WatchCase {
  const char* name;
  bool pinned, live_loaded, online, has_window;
  WatchOutcome outcome;
  bool probed;
  Calls calls;
  bool live_loaded_after;
};

TEST(LiveWatcher, ChecksFlagsBeforeProbingAndMovesToLiveOnlyFromOfflineWaiting) {
  // offline_pinned is checked before live_loaded, so when both are set the outcome is pinned. The
  // probe runs only when neither is set. A reachable probe with no window reports switching, yet
  // navigates nothing and leaves live_loaded false.
  const std::vector<WatchCase> cases = {
      {"pinned offline: no probe", true, false, true, true, WatchOutcome::pinned, false, {}, false},
      {"already live: no probe", false, true, true, true, WatchOutcome::live_loaded, false, {}, true},
      {"pinned and live", true, true, true, true, WatchOutcome::pinned, false, {}, true},
      {"waiting, unreachable", false, false, false, true, WatchOutcome::unreachable, true, {}, false},
      {"waiting, reachable", false, false, true, true, WatchOutcome::switching, true, {kLive}, true},
      {"reachable but no window", false, false, true, false, WatchOutcome::switching, true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    FakeApp app(log);
    app.has_window = c.has_window;
    auto flags = std::make_shared<ModeFlags>();
    flags->offline_pinned = c.pinned;
    flags->live_loaded = c.live_loaded;
    bool probed = false;
    EXPECT_EQ(check_live(app, flags,
                         [&] {
                           probed = true;
                           return c.online;
                         }),
              c.outcome);
    EXPECT_EQ(probed, c.probed);
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(flags->live_loaded.load(), c.live_loaded_after);
  }
}

TEST(LiveWatcher, ATrayCommandMadeDuringTheProbeWins) {
  // The probe runs on the watcher thread; meanwhile the user pins the
  // offline bundle, or chooses live (which navigates by itself). The
  // watcher's move, checked again on the UI thread, then does nothing.
  const std::vector<std::function<void(ModeFlags&)>> commands = {
      [](ModeFlags& f) { f.offline_pinned = true; },
      [](ModeFlags& f) { f.live_loaded = true; },
  };
  for (const auto& command : commands) {
    CallLog log;
    FakeApp app(log);
    auto flags = std::make_shared<ModeFlags>();
    // The probe changes the flags before returning true, as a tray command would, and no
    // navigation may follow.
    check_live(app, flags, [&] {
      command(*flags);
      return true;
    });
    EXPECT_EQ(log.calls, Calls{});
  }
}

TEST(LiveWatcher, SleepsFiveSecondsBeforeEveryCheckAndSwitchesOnce) {
  CallLog log;
  FakeApp app(log);
  auto flags = std::make_shared<ModeFlags>();
  // Probes 1 and 2 fail and probe 3 succeeds; at() would throw if more than five probes were made.
  const std::vector<bool> reachability = {false, false, true, true, true};
  std::size_t probes = 0;
  std::vector<std::chrono::milliseconds> sleeps;
  run_live_watcher(
      app, flags, [&] { return reachability.at(probes++); },
      [&](std::chrono::milliseconds period) {
        sleeps.push_back(period);
        return sleeps.size() <= 6;
      });
  // The trace is sleep, failed probe, sleep, failed probe, sleep, probe and switch, then four
  // sleeps with no probe because live_loaded is now set.
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(7, std::chrono::seconds(5)));
  EXPECT_EQ(probes, 3u) << "no probe once the window is live";
  EXPECT_EQ(log.calls, (Calls{kLive}));
  EXPECT_TRUE(flags->live_loaded);
}

}  // namespace
}  // namespace qm
