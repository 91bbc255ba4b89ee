#pragma once
// Fakes of the window shell for driving the core in tests. Every request is
// written to one shared log so that tests can check order across objects.
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/bridge_commands.h"
#include "core/shell.h"

namespace qm::testing {

// Calls are kept as plain strings such as "navigate <url>" or "exit 0", so a test can compare a
// whole sequence with one vector equality.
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
  // Queries return the fields as they stand, and actions never change them. A test must set
  // visible or focused itself to model a hidden or unfocused window.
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
    // The call is logged first either way; the result reports success unless fail_actions is set.
    return !fail_actions;
  }
  CallLog& log_;
};

class FakeApp : public App {
 public:
  explicit FakeApp(CallLog& log) : window(log), log_(log) {}

  Window* find_window(std::string_view label) override {
    // Only the label "main" finds a window, and only while has_window is true; any other case
    // yields nullptr, as a missing window would.
    return has_window && label == "main" ? &window : nullptr;
  }
  // The test itself plays the UI thread.
  void run_on_ui(std::function<void()> task) override { task(); }
  // exit only logs, so the test process keeps running and can inspect what happened before it.
  void exit(int code) override { log_.add("exit " + std::to_string(code)); }

  bool has_window = true;
  FakeWindow window;

 private:
  CallLog& log_;
};

// ---- the host bridge's services ----

class FakeDirectories : public bridge::Directories {
 public:
  std::optional<std::string> base(bridge::BaseDirectory which) override {
    const auto found = dirs.find(which);
    // A directory kind absent from dirs yields nullopt, modelling a platform that cannot name that
    // directory.
    if (found == dirs.end()) return std::nullopt;
    return found->second;
  }
  std::map<bridge::BaseDirectory, std::string> dirs;
};

class FakeEventDelivery : public bridge::EventDelivery {
 public:
  void deliver(const std::string& target, const json::Value& message) override {
    // Each delivery is recorded as the target followed by the compact JSON, e.g. main {"a":1}.
    delivered.push_back(target + " " + json::dump(message));
  }
  std::vector<std::string> delivered;
};

class FakeWebViews : public bridge::WebViews {
 public:
  std::vector<bridge::WebViewInfo> list() override { return {{"main", "main"}}; }
  std::optional<bridge::Bounds> bounds(const std::string& label) override {
    if (label != "main") return std::nullopt;
    return view_bounds;
  }
  // Each call flips devtools_open and returns the new state: true on the first call, false on the
  // second.
  std::optional<bool> toggle_devtools(const std::string&) override { return devtools_open = !devtools_open; }
  std::optional<bridge::Bounds> view_bounds = bridge::Bounds{0, 24, 2560, 1632};
  bool devtools_open = false;
};

// Decodes "images" written as the text "IMG <width> <height>", each pixel
// then being its index as grey.
class FakeImageDecoder : public bridge::ImageDecoder {
 public:
  std::optional<bridge::Image> decode(std::span<const std::uint8_t> bytes) override {
    return from_text(std::string(bytes.begin(), bytes.end()));
  }
  std::optional<bridge::Image> decode_file(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return from_text(found->second);
  }
  std::map<std::string, std::string> files;

 private:
  static std::optional<bridge::Image> from_text(const std::string& text) {
    unsigned width = 0, height = 0;
    // Text without the "IMG" header and two numbers, or with a zero dimension, fails to decode.
    if (std::sscanf(text.c_str(), "IMG %u %u", &width, &height) != 2 || width == 0 || height == 0) return std::nullopt;
    bridge::Image image{width, height, {}};
    for (unsigned i = 0; i < width * height; ++i) {
      // The grey level is the pixel index cut to 8 bits, so in "IMG 20 20" pixel 256 is grey 0
      // again.
      const auto grey = static_cast<std::uint8_t>(i);
      image.rgba.insert(image.rgba.end(), {grey, grey, grey, 255});
    }
    return image;
  }
};

class FakeMenuShell : public bridge::MenuShell {
 public:
  bool install(bridge::MenuSlot slot, const std::string& window, std::shared_ptr<const bridge::MenuItem> menu) override {
    (slot == bridge::MenuSlot::application ? app_menu : window_menus[window]) = std::move(menu);
    return true;
  }
  bool popup(std::shared_ptr<const bridge::MenuItem> menu, const std::string& label,
             std::optional<std::pair<int, int>> at) override {
    // Popups are logged as the label, plus " at x,y" when a position is given, e.g. "tray at
    // 10,20".
    popups.push_back(label + (at ? " at " + std::to_string(at->first) + "," + std::to_string(at->second) : ""));
    last_popup = std::move(menu);
    return true;
  }
  void refresh() override { ++refreshes; }

  std::shared_ptr<const bridge::MenuItem> app_menu, last_popup;
  std::map<std::string, std::shared_ptr<const bridge::MenuItem>> window_menus;
  std::vector<std::string> popups;
  int refreshes = 0;
};

class FakeTrays : public bridge::TrayIcons {
 public:
  bool exists(const std::string& id) override { return ids.contains(id); }
  // remove reports whether the id was present, so a second removal of the same id returns false.
  bool remove(const std::string& id) override { return ids.erase(id) > 0; }
  bool set_icon(const std::string& id, std::shared_ptr<const bridge::Image> image) override {
    icon[id] = std::move(image);
    return true;
  }
  bool set_menu(const std::string& id, std::shared_ptr<const bridge::MenuItem> m) override {
    menu[id] = std::move(m);
    return true;
  }
  bool set_title(const std::string& id, const std::optional<std::string>& t) override {
    title[id] = t;
    return true;
  }
  bool set_visible(const std::string& id, bool v) override {
    visible[id] = v;
    return true;
  }
  bool set_temp_dir(const std::string& id, const std::optional<std::string>& path) override {
    temp_dir[id] = path;
    return true;
  }
  // The tray id exists from the start, so exists succeeds until a test removes it.
  std::set<std::string> ids = {"io.quillmere.desktop"};
  std::map<std::string, std::shared_ptr<const bridge::Image>> icon;
  std::map<std::string, std::shared_ptr<const bridge::MenuItem>> menu;
  std::map<std::string, std::optional<std::string>> title, temp_dir;
  std::map<std::string, bool> visible;
};

}  // namespace qm::testing
