#pragma once
// The set-up hook: what runs once the window `main` exists, in this order.
#include <functional>
#include <optional>
#include <string>

namespace qm {

struct SetupSteps {
  std::function<bool()> is_autostart_enabled;
  std::function<void(bool enabled)> set_autostart;
  // Starts the wake-up listener thread; false when no thread can be made.
  std::function<bool()> start_wake_listener;
  std::function<std::optional<std::string>(bool autostart_enabled)> build_tray;
  std::function<std::optional<std::string>()> choose_start_mode;
};

// Prints "error while running Quillmere desktop application: <error>" to
// standard error and returns the exit code for it. The one message the host
// ever shows.
int report_run_failure(const std::string& error);

// 1. re-apply the stored auto-start state, 2. start the wake-up listener,
// 3. build the tray with that state, 4. choose the start mode. Stops at the
// first step that fails and returns its error text.
std::optional<std::string> run_setup(const SetupSteps& steps);

}  // namespace qm
