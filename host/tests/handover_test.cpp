/*
 * Tests Handover, which on leaving the bundle page asks a listening bundle page to prepare. It
 * holds every requested move until the page answers through give or the timer limit passes, and it
 * keeps the answers for the live page to take once. It also tests check_live and the tray's
 * reload_live, which defer navigation through the app's leave_bundle and recheck the mode flags
 * when the move finally runs. Fixture wires a Handover to the shared log with a 12 s limit and a
 * 64-byte store.
 */
#include "core/handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/start_mode.h"
#include "core/tray_menu.h"
#include "fakes.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using handover::Handover;
using Calls = std::vector<std::string>;

struct FakePage : handover::Page {
  explicit FakePage(testing::CallLog& calls) : log(calls) {}
  // The defaults model a listening bundle page, so leave asks rather than moving at once.
  bool shows_bundle() override { return bundle; }
  bool listening() override { return listens; }
  void ask_to_prepare() override { log.add("ask"); }
  testing::CallLog& log;
  bool bundle = true;
  bool listens = true;
};

// Timers that fire only when the test says so.
struct FakeTimers {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
  handover::Timer timer() {
    // The timer only queues; nothing runs until fire_all, or until the test runs a queued task
    // itself.
    return [this](std::chrono::milliseconds delay, std::function<void()> task) {
      pending.emplace_back(delay, std::move(task));
    };
  }
  void fire_all() {
    // Moving the queue out before running it lets a task schedule a new timer without that timer
    // running in the same pass.
    auto due = std::move(pending);
    pending.clear();
    for (auto& [delay, task] : due) task();
  }
};

struct Fixture {
  testing::CallLog log;
  FakePage page{log};
  FakeTimers timers;
  Handover handover{page, timers.timer(), 12s, 64};
  std::function<void()> move(std::string name) {
    // Each move logs "go <name>", so the order of moves shows among the "ask" entries.
    return [this, name] { log.add("go " + name); };
  }
};

TEST(Handover, MovesAtOnceUnlessAListeningBundlePageIsShown) {
  struct Case {
    const char* name;
    bool bundle, listens;
    Calls calls;
  };
  for (const Case& c : std::vector<Case>{
           {"live page shown", false, true, {"go a"}},
           {"bundle page that never listened", true, false, {"go a"}},
           {"listening bundle page", true, true, {"ask"}},
       }) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.page.bundle = c.bundle;
    f.page.listens = c.listens;
    f.handover.leave(f.move("a"));
    EXPECT_EQ(f.log.calls, c.calls);
    // Waiting is expected exactly when the page was asked.
    EXPECT_EQ(f.handover.waiting(), c.calls.back() == "ask");
  }
}

TEST(Handover, TheAnswerEndsTheWaitAndIsKeptForTheLivePageOnce) {
  Fixture f;
  f.handover.leave(f.move("watcher"));
  f.handover.leave(f.move("tray"));  // asked while waiting: no second request to the page
  EXPECT_EQ(f.log.calls, (Calls{"ask"}));
  ASSERT_EQ(f.timers.pending.size(), 1u);
  EXPECT_EQ(f.timers.pending[0].first, 12s);

  // The answer ends the wait and runs the held moves in the order they were requested.
  EXPECT_TRUE(f.handover.give(R"({"chat":1})"));
  EXPECT_EQ(f.log.calls, (Calls{"ask", "go watcher", "go tray"}));
  EXPECT_FALSE(f.handover.waiting());

  // The limit of the finished wait passes later: nothing moves twice.
  f.timers.fire_all();
  EXPECT_EQ(f.log.calls.size(), 3u);

  // take returns everything kept as one JSON array, then nothing until something new is kept.
  EXPECT_EQ(f.handover.take(), R"([{"chat":1}])");
  EXPECT_EQ(f.handover.take(), std::nullopt) << "given once";

  // The same hand-over arriving again after the live page took it (the
  // page's own move raced the host's request) keeps nothing; nor does an
  // empty one.
  EXPECT_TRUE(f.handover.give(R"({"chat":1})"));
  EXPECT_TRUE(f.handover.give("{}"));
  EXPECT_EQ(f.handover.take(), std::nullopt);

  // A later request to the page starts afresh: the same text is kept again.
  f.handover.leave(f.move("later"));
  EXPECT_TRUE(f.handover.give(R"({"chat":1})"));
  EXPECT_EQ(f.handover.take(), R"([{"chat":1}])");
}

TEST(Handover, APageThatDoesNotAnswerIsLeftWhenTheLimitPasses) {
  Fixture f;
  f.handover.leave(f.move("a"));
  f.timers.fire_all();
  EXPECT_EQ(f.log.calls, (Calls{"ask", "go a"}));
  EXPECT_EQ(f.handover.take(), std::nullopt);

}

TEST(Handover, AStaleTimerDoesNotCutANewerWaitShort) {
  Fixture f;
  f.handover.leave(f.move("a"));
  // The first wait's timer is taken out so it can be run only after a second wait has begun.
  auto stale = std::move(f.timers.pending);
  f.timers.pending.clear();
  ASSERT_TRUE(f.handover.give(R"({"a":1})"));
  f.handover.leave(f.move("b"));
  for (auto& [delay, task] : stale) task();
  EXPECT_TRUE(f.handover.waiting()) << "the earlier wait's limit ended the later wait";
  EXPECT_EQ(f.log.calls, (Calls{"ask", "go a", "ask"}));
  f.timers.fire_all();
  EXPECT_EQ(f.log.calls, (Calls{"ask", "go a", "ask", "go b"}));
}

TEST(Handover, KeepsEveryHandOverUntilTakenWithinTheSizeLimit) {
  Fixture f;  // 64 bytes at most
  EXPECT_TRUE(f.handover.give(R"({"n":1})"));  // the pill's own move: no wait running
  EXPECT_TRUE(f.handover.give(R"({"n":2})"));
  // These 62 bytes alone fit within 64; the refusal comes only from adding them to the two
  // hand-overs already kept.
  EXPECT_FALSE(f.handover.give("[" + std::string(60, '1') + "]")) << "past the limit";
  EXPECT_FALSE(f.handover.give("")) << "nothing to keep";
  EXPECT_EQ(f.handover.take(), R"([{"n":1},{"n":2}])");

  // A refused hand-over still ends the wait: the page has answered.
  f.handover.leave(f.move("a"));
  // 72 bytes pass the limit even with nothing kept, yet the wait still ends and "go a" runs.
  EXPECT_FALSE(f.handover.give("[" + std::string(70, '1') + "]"));
  EXPECT_EQ(f.log.calls, (Calls{"ask", "go a"}));
  EXPECT_EQ(f.handover.take(), std::nullopt);
}

// The application as the watcher and the tray see it, with a hand-over that
// holds every move until the test lets it go.
class DeferringApp : public testing::FakeApp {
 public:
  using FakeApp::FakeApp;
  // Moves are held until release, so a test can change the mode flags between the request and the
  // navigation.
  void leave_bundle(std::function<void()> go) override { held.push_back(std::move(go)); }
  void release() {
    auto moves = std::move(held);
    held.clear();
    for (auto& go : moves) go();
  }
  std::vector<std::function<void()>> held;
};

const std::string kLive = "navigate " + config::live_url();
const std::string kOffline = "navigate " + config::offline_bundle_url();

TEST(LeavingTheBundle, TheWatcherNavigatesOnlyAfterTheHandOverAndRechecksTheFlags) {
  struct Case {
    const char* name;
    std::function<void(ModeFlags&)> meanwhile;
    Calls calls;
    bool live_loaded;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing changed", [](ModeFlags&) {}, {kLive}, true},
           {"pinned offline meanwhile", [](ModeFlags& f) { f.offline_pinned = true; }, {}, false},
           {"moved by the tray meanwhile", [](ModeFlags& f) { f.live_loaded = true; }, {}, true},
       }) {
    SCOPED_TRACE(c.name);
    testing::CallLog log;
    DeferringApp app(log);
    auto flags = std::make_shared<ModeFlags>();
    // With the probe reporting online, check_live answers switching but has only handed its move
    // to leave_bundle.
    EXPECT_EQ(check_live(app, flags, [] { return true; }), WatchOutcome::switching);
    EXPECT_TRUE(log.calls.empty()) << "navigated before the hand-over";
    ASSERT_EQ(app.held.size(), 1u);
    c.meanwhile(*flags);
    app.release();
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(flags->live_loaded.load(), c.live_loaded);
  }
}

TEST(LeavingTheBundle, TheTrayComesForwardAtOnceAndGoesLiveAfterTheHandOver) {
  testing::CallLog log;
  DeferringApp app(log);
  auto flags = std::make_shared<ModeFlags>();
  flags->offline_pinned = true;
  TrayMenuContext context{app, flags, [] { return std::optional<bool>(true); }, [](bool) {}};
  on_tray_menu_event(context, "reload_live");
  EXPECT_FALSE(flags->offline_pinned.load());
  // reload_live clears the pin and brings the window forward at once, but the live navigation
  // waits for release.
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), kLive), 0);
  EXPECT_FALSE(log.calls.empty()) << "the window should come forward at once";
  log.calls.clear();
  app.release();
  EXPECT_EQ(log.calls, (Calls{kLive}));
  EXPECT_TRUE(flags->live_loaded.load());

  // Choosing the bundle again before the hand-over ends keeps the bundle.
  log.calls.clear();
  on_tray_menu_event(context, "reload_live");
  // offline_mode before release pins the bundle again, so the held move navigates nowhere when it
  // runs.
  on_tray_menu_event(context, "offline_mode");
  log.calls.clear();
  app.release();
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(flags->offline_pinned.load());
}

}  // namespace
}  // namespace qm
