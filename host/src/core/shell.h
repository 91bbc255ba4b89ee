#pragma once
// The two small interfaces through which the portable core drives the window
// shell. The Linux backend implements them with GTK and WebKitGTK; tests
// implement them with fakes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// One top-level window with an embedded web view. Every request may fail:
// actions return false and queries nullopt. The core ignores such failures
// where they happen and carries on. Requests are made on the UI thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual bool navigate(const std::string& url) = 0;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool unminimize() = 0;
  // Iconifies the window to the taskbar; it stays mapped for the system.
  virtual bool minimize() = 0;
  virtual bool set_focus() = 0;
  virtual std::optional<bool> is_visible() = 0;
  virtual std::optional<bool> is_focused() = 0;
};

// The running application as the core sees it. Safe to share with the
// background threads: `run_on_ui` is the one way their requests reach the
// window, and the backend's window shell is touched only on the UI thread.
class App {
 public:
  virtual ~App() = default;
  // The window with this label, or null when there is none.
  virtual Window* find_window(std::string_view label) = 0;
  // Queues `task` to run on the UI thread; runs it at once when called there.
  virtual void run_on_ui(std::function<void()> task) = 0;
  // Ends the run loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Runs `go`, a move of the window away from the offline bundle, once the
  // bundle page has handed over what it keeps (see core/handover.h). UI
  // thread only. Without a hand-over the move happens at once.
  virtual void leave_bundle(std::function<void()> go) { go(); }
};

}  // namespace qm
