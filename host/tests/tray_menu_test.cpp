/*
 * Tests the tray menu items, the menu command handler, tray icon clicks, the window close handler
 * and the focus sequence. Window requests go to a FakeApp that logs them in a CallLog. Each case
 * therefore compares the logged calls and the shared ModeFlags after one event. MenuFixture wires
 * a TrayMenuContext to the fake app, the flags, and callbacks that read the auto-start check mark
 * and apply auto-start.
 */
#include "core/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/single_instance.h"
#include "fakes.h"

namespace qm {
namespace {

using testing::CallLog;
using testing::FakeApp;
using Calls = std::vector<std::string>;

// The requests that bring the main window to the front, in the order they are made.
const Calls kForward = {"unminimize", "show", "focus"};

// The first list is taken by value so it can be appended to and returned.
Calls concat(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TrayMenu, FiveItemsInOrderWithTheAutostartCheckFollowingTheStoredState) {
  for (const bool autostart : {true, false}) {
    const auto items = tray_menu_items(autostart);
    const std::vector<std::pair<std::string_view, std::string_view>> expected = {
        {"open", "Open Quillmere"},
        {"autostart", "Auto-Start on Boot"},
        {"reload_live", "Connect to Live Platform (Online)"},
        {"offline_mode", "Switch to Cached Offline Bundle"},
        {"quit", "Quit Quillmere"},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].id, expected[i].first);
      EXPECT_EQ(items[i].label, expected[i].second);
      // Only the second item, auto-start, is a check item, and its mark follows the state passed
      // in.
      EXPECT_EQ(items[i].kind, i == 1 ? MenuItemKind::check : MenuItemKind::plain);
    }
    EXPECT_EQ(items[1].checked, autostart);
  }
  EXPECT_EQ(kTrayTooltip, "Quillmere Desktop");
}

// A menu handler over fakes, with the auto-start check item's state.
struct MenuFixture {
  // Members are initialised in declaration order, so log precedes app, and context comes last
  // because it refers to app and flags. The lambdas capture this, so a fixture must not be copied
  // or moved.
  CallLog log;
  FakeApp app{log};
  SharedModeFlags flags = std::make_shared<ModeFlags>();
  std::optional<bool> checked = true;
  TrayMenuContext context{app, flags, [this] { return checked; },
                          [this](bool on) { log.add(on ? "autostart on" : "autostart off"); }};
};

struct CommandCase {
  const char* name;
  std::string id;
  bool has_window;
  bool pinned_before, live_before;
  Calls calls;
  bool pinned_after, live_after;
};

TEST(TrayMenu, CommandsActOnTheFlagsAndTheWindowInOrder) {
  const std::string live = "navigate " + config::live_url();
  const std::string offline = "navigate " + config::offline_bundle_url();
  // Mode commands change the flags even without a window. reload_live clears the pin but sets
  // live_loaded only when it navigated. offline_mode sets the pin but leaves live_loaded untouched
  // when there was no window. With a window, each command navigates and then brings the window
  // forward. Ids must match exactly, and an unknown id changes nothing.
  const std::vector<CommandCase> cases = {
      {"open", "open", true, false, true, kForward, false, true},
      {"open without a window", "open", false, false, true, {}, false, true},
      {"quit", "quit", true, false, false, {"exit 0"}, false, false},
      {"live from pinned", "reload_live", true, true, false, concat({live}, kForward), false, true},
      {"live without a window still unpins", "reload_live", false, true, false, {}, false, false},
      {"offline from live", "offline_mode", true, false, true, concat({offline}, kForward), true, false},
      {"offline without a window still pins", "offline_mode", false, false, true, {}, true, true},
      {"ids are case-sensitive", "Quit", true, false, false, {}, false, false},
      {"unknown id", "settings", true, true, false, {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    f.app.has_window = c.has_window;
    f.flags->offline_pinned = c.pinned_before;
    f.flags->live_loaded = c.live_before;
    on_tray_menu_event(f.context, c.id);
    EXPECT_EQ(f.log.calls, c.calls);
    EXPECT_EQ(f.flags->offline_pinned.load(), c.pinned_after);
    EXPECT_EQ(f.flags->live_loaded.load(), c.live_after);
  }
}

TEST(TrayMenu, ModeCommandsMakeEveryWindowRequestEvenWhenTheyFail) {
  MenuFixture f;
  // Every request fails here, yet the navigation and all three focus requests are still made and
  // the flags still change.
  f.app.window.fail_actions = true;
  on_tray_menu_event(f.context, "offline_mode");
  EXPECT_EQ(f.log.calls, concat({"navigate " + config::offline_bundle_url()}, kForward));
  EXPECT_TRUE(f.flags->offline_pinned);
  EXPECT_FALSE(f.flags->live_loaded);
}

TEST(TrayMenu, AutostartAppliesTheCheckMarkAsToggledAndTakesUnreadableAsOn) {
  const std::vector<std::pair<std::optional<bool>, std::string>> cases = {
      {true, "autostart on"}, {false, "autostart off"}, {std::nullopt, "autostart on"}};
  for (const auto& [checked, call] : cases) {
    MenuFixture f;
    f.checked = checked;
    on_tray_menu_event(f.context, "autostart");
    EXPECT_EQ(f.log.calls, Calls{call});
  }
}

struct ClickCase {
  const char* name;
  std::optional<bool> visible, focused;
  Calls calls;
};

TEST(TrayIcon, LeftClickHidesAFocusedWindowAndBringsAnyOtherForward) {
  // Only a window known to be both visible and focused is hidden. Any false or unknown state
  // brings the window forward instead.
  const std::vector<ClickCase> cases = {
      {"shown and focused", true, true, {"hide"}},
      {"shown behind another window", true, false, kForward},
      {"minimised", true, false, kForward},
      {"hidden", false, false, kForward},
      {"visibility unknown", std::nullopt, true, kForward},
      {"focus unknown", true, std::nullopt, kForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallLog log;
    FakeApp app(log);
    app.window.visible = c.visible;
    app.window.focused = c.focused;
    on_tray_icon_event(app, {TrayEventKind::click, MouseButton::left, ButtonState::up});
    EXPECT_EQ(log.calls, c.calls);
  }
}

TEST(TrayIcon, IgnoresEverythingButAReleasedLeftClick) {
  // visible is false for these events, so any event that was handled would log the focus sequence;
  // none may log anything.
  const std::vector<TrayIconEvent> ignored = {
      {TrayEventKind::click, MouseButton::left, ButtonState::down},
      {TrayEventKind::click, MouseButton::right, ButtonState::up},
      {TrayEventKind::click, MouseButton::middle, ButtonState::up},
      {TrayEventKind::double_click, MouseButton::left, ButtonState::up},
      {TrayEventKind::enter},
      {TrayEventKind::move},
      {TrayEventKind::leave},
  };
  for (const auto& event : ignored) {
    CallLog log;
    FakeApp app(log);
    app.window.visible = false;
    on_tray_icon_event(app, event);
    EXPECT_EQ(log.calls, Calls{});
  }
  CallLog log;
  FakeApp app(log);
  // Without a window, even a released left click does nothing.
  app.has_window = false;
  on_tray_icon_event(app, {TrayEventKind::click, MouseButton::left, ButtonState::up});
  EXPECT_EQ(log.calls, Calls{});
}

TEST(WindowEvents, CloseHidesOrMinimisesInsteadAndOtherEventsPassThrough) {
  for (const auto& [action, expected] : {std::pair{CloseAction::hide, "hide"}, {CloseAction::minimize, "minimize"}}) {
    CallLog log;
    FakeApp app(log);
    // close_requested returns true and makes the single request chosen by CloseAction. Other
    // events return false and add no call.
    EXPECT_TRUE(on_window_event(app.window, WindowEvent::close_requested, action));
    EXPECT_EQ(log.calls, Calls{expected});
    EXPECT_FALSE(on_window_event(app.window, WindowEvent::other, action));
    EXPECT_EQ(log.calls, Calls{expected});
  }
}

TEST(FocusMainWindow, MakesEveryRequestEvenWhenEarlierOnesFail) {
  CallLog log;
  FakeApp app(log);
  app.window.fail_actions = true;
  focus_main_window(app);
  EXPECT_EQ(log.calls, kForward);
}

}  // namespace
}  // namespace qm
