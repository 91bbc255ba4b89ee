#pragma once
// Fakes of the window shell for driving the core in tests. Every request is
// written to one shared log so that tests can check order across objects.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"

namespace qm::testing {

struct CallLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
};

class FakeWindow : public Window {
 public:
  explicit FakeWindow(CallLog& log) : log_(log) {}

  bool navigate(const std::string& url) override { return record("navigate " + url); }
  bool show() override { return record("show"); }
  bool hide() override { return record("hide"); }
  bool unminimize() override { return record("unminimize"); }
  bool minimize() override { return record("minimize"); }
  bool set_focus() override { return record("focus"); }
  std::optional<bool> is_visible() override { return visible; }
  std::optional<bool> is_focused() override { return focused; }

  // Window state as the shell would report it; nullopt = the query fails.
  std::optional<bool> visible = true;
  std::optional<bool> focused = true;
  // When true every action request reports failure (it is still logged).
  bool fail_actions = false;

 private:
  bool record(std::string call) {
    log_.add(std::move(call));
    return !fail_actions;
  }
  CallLog& log_;
};

class FakeApp : public App {
 public:
  explicit FakeApp(CallLog& log) : window(log), log_(log) {}

  Window* find_window(std::string_view label) override {
    return has_window && label == "main" ? &window : nullptr;
  }
  // The test itself plays the UI thread.
  void run_on_ui(std::function<void()> task) override { task(); }
  void exit(int code) override { log_.add("exit " + std::to_string(code)); }

  bool has_window = true;
  FakeWindow window;

 private:
  CallLog& log_;
};

}  // namespace qm::testing
