// The real executable: its hand-off to a running instance, and one desktop
// end-to-end story under X with the platform simulator on the port of the
// compiled-in live origin. Each run gets private HOME and XDG directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "core/app_config.h"
#include "core/net.h"
#include "core/single_instance.h"
#include "net_fixtures.h"
#include "process.h"
#include "text_files.h"
#include "x_windows.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::Child;
using testing::XWindows;

using testing::read_text;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = 100ms) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(step);
  }
  return condition();
}

// Private per-user directories, removed afterwards.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("qm-desktop-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> overrides = {
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_CACHE_HOME", (home_ / "cache").string()},
        {"XDG_RUNTIME_DIR", ""},
        {"DBUS_SESSION_BUS_ADDRESS", ""},
    };
    for (auto& [k, v] : extra) overrides[k] = v;
    return testing::environment_with(overrides);
  }
  fs::path autostart_entry() const { return home_ / "config" / "autostart" / "io.quillmere.desktop.desktop"; }
  fs::path log() const { return home_ / "quillmere.log"; }

  fs::path home_;
};

TEST_F(DesktopTest, VersionNamesTheProduct) {
  Child child({QM_EXECUTABLE, "--version"}, env(), log().string());
  EXPECT_EQ(child.wait_exit(5s), 0);
  EXPECT_EQ(read_text(log()), "Quillmere 0.1.0\n");
}

TEST_F(DesktopTest, ASecondStartSaysShowAndExitsWithoutStartingAnything) {
  const net::Socket listener = bind_wake_listener();
  ASSERT_TRUE(listener) << "the wake-up port is taken";
  const auto start = Clock::now();
  // No display: were it to go on starting, it could only fail.
  Child second({QM_EXECUTABLE}, env({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), log().string());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait_exit(3s), 0) << read_text(log());
  EXPECT_LT(Clock::now() - start, 1s);

  const net::Socket peer(::accept(listener.fd(), nullptr, nullptr));
  EXPECT_EQ(testing::read_all(peer), "SHOW\n");
  EXPECT_FALSE(fs::exists(autostart_entry())) << "auto-start must not be touched";
  EXPECT_FALSE(fs::exists(home_ / "config" / "io.quillmere.desktop"));
}

// The address of the page the web view shows, from WebKit's own inspector
// listing (enabled for this run by its environment variable).
std::string shown_url(std::uint16_t inspector_port) {
  const auto listing = testing::http_get(inspector_port, "/");
  if (!listing) return {};
  const std::string marker = "<div class=\"targeturl\">";
  const auto start = listing->find(marker);
  if (start == std::string::npos) return {};
  const auto end = listing->find("</div>", start);
  return listing->substr(start + marker.size(), end - start - marker.size());
}

TEST_F(DesktopTest, BundleFirstThenLiveWhenThePlatformAnswersAndWithoutATrayCloseMinimises) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (scripts/test.sh runs ctest under xvfb-run)";
  if (!fs::exists(QM_SIMULATOR) || std::system("command -v node > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs node and " << QM_SIMULATOR;
  }
  ASSERT_FALSE(testing::port_open(QM_LIVE_PORT)) << "something already listens on the live origin's port";
  XWindows x;
  ASSERT_TRUE(x.open());

  const std::uint16_t inspector = testing::free_port();
  const auto program_env = env({{"WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + std::to_string(inspector)}});
  Child first({QM_EXECUTABLE}, program_env, log().string());
  ASSERT_TRUE(first.started());

  // The platform is down: the window shows the embedded bundle.
  EXPECT_TRUE(eventually([&] { return shown_url(inspector) == config::offline_bundle_url(); }, 60s))
      << "shown: " << shown_url(inspector) << "\n" << read_text(log());
  unsigned long window = 0;
  ASSERT_TRUE(eventually([&] { return (window = x.find_main()) != 0; }, 10s));
  // 1280 by 840, centred on the 1600 by 1000 screen of scripts/test.sh (no
  // window manager: the window's own request is what counts), 420 by 600
  // at the least.
  const auto shown = x.state(window);
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 840);
  EXPECT_EQ(shown.min_width, 420);
  EXPECT_EQ(shown.min_height, 600);
  if (x.screen_width() == 1600 && x.screen_height() == 1000) {
    EXPECT_EQ(shown.x, 160);
    EXPECT_EQ(shown.y, 80);
  }
  EXPECT_TRUE(shown.mapped);

  // Auto-start is on by default: the entry exists and starts this executable.
  ASSERT_TRUE(fs::exists(autostart_entry()));
  const std::string entry = read_text(autostart_entry());
  EXPECT_NE(entry.find("\nExec=\"" + fs::canonical(QM_EXECUTABLE).string() + "\"\n"), std::string::npos) << entry;
  EXPECT_FALSE(fs::exists(home_ / "config" / "io.quillmere.desktop" / "autostart_disabled.flag"));

  // The platform comes up: within the watcher's period plus the probe the
  // window loads the live "/chat" (the simulator sees the request).
  Child simulator({"/usr/bin/env", "node", QM_SIMULATOR, "--port", std::to_string(QM_LIVE_PORT)},
                  testing::environment_with({}), (home_ / "simulator.log").string());
  ASSERT_TRUE(eventually([] { return testing::http_get(QM_LIVE_PORT, "/__sim/health").has_value(); }, 20s))
      << read_text(home_ / "simulator.log");
  const auto up = Clock::now();
  const auto requested_chat = [] {
    const auto requests = testing::http_get(QM_LIVE_PORT, "/__sim/requests?path=/chat");
    return requests && requests->find("\"path\":\"/chat\"") != std::string::npos;
  };
  EXPECT_TRUE(eventually(requested_chat, 15s));
  const auto moved_after = Clock::now() - up;
  EXPECT_LT(moved_after, 5s + 1500ms + 5s) << "the move to live took too long";
  EXPECT_TRUE(eventually([&] { return shown_url(inspector) == config::live_url(); }, 10s))
      << "shown: " << shown_url(inspector);

  // There is no session bus here, so no tray host will show the icon:
  // closing the window minimises it (asks the window manager to iconify it)
  // instead of hiding it, and the process stays.
  x.watch_window_manager_requests();
  x.request_close(window);
  EXPECT_TRUE(eventually([&] { return x.iconify_requested(window); }, 5s));
  EXPECT_TRUE(x.state(window).mapped) << "the window must stay reachable, not hidden";
  EXPECT_TRUE(first.running());

  // A second start hands over at once and brings the window forward.
  x.focus_nothing();
  ASSERT_FALSE(x.has_focus(window));
  const auto second_start = Clock::now();
  Child second({QM_EXECUTABLE}, program_env, log().string());
  EXPECT_EQ(second.wait_exit(3s), 0);
  EXPECT_LT(Clock::now() - second_start, 1s);
  EXPECT_TRUE(eventually([&] { return x.state(window).mapped && x.has_focus(window); }, 5s));
  EXPECT_TRUE(first.running());
}

TEST_F(DesktopTest, WithATrayHostCloseHidesAndASecondStartBringsTheWindowBack) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (scripts/test.sh runs ctest under xvfb-run)";
  XWindows x;
  ASSERT_TRUE(x.open());
  // A private session bus whose StatusNotifier watcher reports a tray host.
  const std::string address = "unix:path=" + (home_ / "bus").string();
  Child bus({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + address}, testing::environment_with({}),
            (home_ / "bus.log").string());
  ASSERT_TRUE(eventually([&] { return fs::exists(home_ / "bus"); }, 10s)) << read_text(home_ / "bus.log");
  Child watcher({"/usr/bin/python3", QM_TRAY_WATCHER, (home_ / "items.txt").string()},
                testing::environment_with({{"DBUS_SESSION_BUS_ADDRESS", address}}), (home_ / "watcher.log").string());
  const auto watcher_up = [&] {
    return std::system(("gdbus call --address '" + address +
                        "' --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher"
                        " --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher"
                        " IsStatusNotifierHostRegistered > /dev/null 2>&1")
                           .c_str()) == 0;
  };
  ASSERT_TRUE(eventually(watcher_up, 20s)) << read_text(home_ / "watcher.log");

  const auto program_env = env({{"DBUS_SESSION_BUS_ADDRESS", address}});
  Child first({QM_EXECUTABLE}, program_env, log().string());
  ASSERT_TRUE(first.started());
  unsigned long window = 0;
  ASSERT_TRUE(eventually([&] { return (window = x.find_main()) != 0 && x.state(window).mapped; }, 60s))
      << read_text(log());
  // Give the tray icon time to register with the watcher (set-up has then
  // run). Whether close hides depends only on the watcher's report of a
  // tray host, not on this registration, which a loaded machine can delay.
  (void)eventually([&] { return !read_text(home_ / "items.txt").empty(); }, 20s);

  // The icon can bring the window back, so closing hides it.
  x.watch_window_manager_requests();
  x.request_close(window);
  EXPECT_TRUE(eventually([&] { return !x.state(window).mapped; }, 5s));
  EXPECT_FALSE(x.iconify_requested(window));
  EXPECT_TRUE(first.running());

  Child second({QM_EXECUTABLE}, program_env, log().string());
  EXPECT_EQ(second.wait_exit(3s), 0);
  EXPECT_TRUE(eventually([&] { return x.state(window).mapped; }, 5s));
  EXPECT_TRUE(first.running());
}

}  // namespace
}  // namespace qm
