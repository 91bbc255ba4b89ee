#pragma once
// The window shell on Linux: the GTK window `main` with its WebKitGTK view,
// and the application handle the core drives it through.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/shell.h"

namespace qm::linux_host {

// Makes the calling thread the UI thread: it owns the default main context
// from here on, so `invoke_on_ui` from any other thread always queues.
void take_ui_thread();

// The one way from a background thread to the UI thread.
void invoke_on_ui(std::function<void()> task);

class MainWindow final : public Window {
 public:
  // Creates the window from the configuration with `view` inside and shows
  // it; the caller then points it at its first page.
  explicit MainWindow(WebKitWebView* view);

  bool navigate(const std::string& url) override;
  bool show() override;
  bool hide() override;
  bool unminimize() override;
  bool minimize() override;
  bool set_focus() override;
  std::optional<bool> is_visible() override;
  std::optional<bool> is_focused() override;

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }

 private:
  GtkWidget* window_;
  WebKitWebView* view_;
};

class DesktopApp final : public App {
 public:
  void set_main_window(MainWindow* window) { main_ = window; }
  MainWindow* main_window() const { return main_; }

  Window* find_window(std::string_view label) override;
  void run_on_ui(std::function<void()> task) override;
  void exit(int code) override;
  void leave_bundle(std::function<void()> go) override;

  // Who holds moves away from the bundle until its page has handed over.
  void set_bundle_leaver(std::function<void(std::function<void()>)> leaver) { leaver_ = std::move(leaver); }

  int exit_code() const { return exit_code_; }

 private:
  MainWindow* main_ = nullptr;
  std::function<void(std::function<void()>)> leaver_;
  int exit_code_ = 0;
};

}  // namespace qm::linux_host
