/*
 * Chooses whether the main window starts on the live platform or the offline bundle, then keeps a
 * background watcher that moves it to the live platform once the probe answers. choose_start_mode
 * probes once, navigates, and hands run_live_watcher to the thread starter; the watcher calls
 * check_live once per period. The shared ModeFlags link the watcher thread, the UI thread and tray
 * commands. check_live reads the flags on the watcher thread, and each queued UI task reads them
 * again before acting, since a tray command may have changed them in between.
 */
#include "core/start_mode.h"

#include <thread>

#include "core/app_config.h"
#include "core/url.h"

namespace qm {
namespace {

// Navigates to `url` when it parses; the request's own failure is ignored.
bool navigate_to(Window& window, const std::string& url) {
  if (!parse_url(url)) return false;
  (void)window.navigate(url);
  return true;
}

}  // namespace

void show_live(Window& window, ModeFlags& flags) {
  if (navigate_to(window, config::live_url())) flags.live_loaded.exchange(true);
}

void show_offline(Window& window, ModeFlags& flags) {
  if (navigate_to(window, config::offline_bundle_url())) flags.live_loaded.exchange(false);
}

std::optional<std::string> choose_start_mode(App& app, const SharedModeFlags& flags, const Probe& probe,
                                             const ThreadStarter& start_thread) {
  Window* window = app.find_window(config::kMainWindowLabel);
  if (window == nullptr) return std::nullopt;
  if (probe()) {
    show_live(*window, *flags);
  } else {
    show_offline(*window, *flags);
  }
  // flags and probe are captured by value, so the thread holds its own shared_ptr and its own copy
  // of the probe. app is captured by reference and must outlive the watcher, which never ends
  // while the sleeper returns true.
  const bool started = start_thread([&app, flags, probe] {
    run_live_watcher(app, flags, probe, [](std::chrono::milliseconds period) {
      std::this_thread::sleep_for(period);
      return true;
    });
  });
  if (!started) return "cannot start the live watcher thread";
  return std::nullopt;
}

WatchOutcome check_live(App& app, const SharedModeFlags& flags, const Probe& probe) {
  if (flags->offline_pinned.load()) return WatchOutcome::pinned;
  if (flags->live_loaded.load()) return WatchOutcome::live_loaded;
  if (!probe()) return WatchOutcome::unreachable;
  app.run_on_ui([&app, flags] {
    if (flags->offline_pinned.load() || flags->live_loaded.load()) return;
    if (app.find_window(config::kMainWindowLabel) == nullptr) return;
    // The bundle page first hands over what it keeps; the flags are read
    // again afterwards, since a tray command may have come in meanwhile.
    app.leave_bundle([&app, flags] {
      if (flags->offline_pinned.load() || flags->live_loaded.load()) return;
      Window* window = app.find_window(config::kMainWindowLabel);
      if (window == nullptr) return;
      show_live(*window, *flags);
    });
  });
  return WatchOutcome::switching;
}

void run_live_watcher(App& app, const SharedModeFlags& flags, const Probe& probe, const Sleeper& sleep) {
  while (sleep(kWatcherPeriod)) (void)check_live(app, flags, probe);
}

}  // namespace qm
