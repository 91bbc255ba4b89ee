#pragma once
// Which page the window shows: the live platform or the offline bundle
// embedded in the executable, chosen by the probe at start and revisited by
// the live watcher while the bundle is shown.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/shell.h"

namespace qm {

// The two process-wide mode flags. Every access is sequentially consistent
// (the std::atomic default).
struct ModeFlags {
  // The user chose the offline bundle from the tray. Only tray commands write it.
  std::atomic<bool> offline_pinned{false};
  // The window was last pointed at the live platform.
  std::atomic<bool> live_loaded{false};
};
using SharedModeFlags = std::shared_ptr<ModeFlags>;

inline constexpr std::chrono::seconds kWatcherPeriod{5};

// Point the window at the live URL (or the offline-bundle URL) and record it
// in `live_loaded`, also when the navigation request fails.
void show_live(Window& window, ModeFlags& flags);
void show_offline(Window& window, ModeFlags& flags);

using Probe = std::function<bool()>;

// Starts `body` on a new, detached thread; false when no thread can be made.
using ThreadStarter = std::function<bool(std::function<void()> body)>;

// Probes, points the window `main` at the live or the offline-bundle URL and
// starts the live watcher. Does nothing when there is no window `main`.
// Returns an error text when the watcher thread cannot be started.
std::optional<std::string> choose_start_mode(App& app, const SharedModeFlags& flags, const Probe& probe,
                                             const ThreadStarter& start_thread);

// What one check of the live watcher found.
enum class WatchOutcome { pinned, live_loaded, unreachable, switching };

// One check of the live watcher: skipped while pinned or live, otherwise a
// probe; when the platform answers, the move to the live URL is queued for
// the UI thread, which checks the flags again first so that a tray command
// made during the probe wins.
WatchOutcome check_live(App& app, const SharedModeFlags& flags, const Probe& probe);

// Sleeps for the period; false ends the watcher (only tests do that).
using Sleeper = std::function<bool(std::chrono::milliseconds)>;

// Body of the live watcher thread: sleep, check, for ever.
void run_live_watcher(App& app, const SharedModeFlags& flags, const Probe& probe, const Sleeper& sleep);

}  // namespace qm
