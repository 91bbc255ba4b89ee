#include "platform/linux/app_shell.h"

#include <gdk/gdkx.h>

#include "core/app_config.h"

namespace qm::linux_host {

void take_ui_thread() {
  // Held for the life of the process; gtk_main() acquires it again, which
  // nests. Without this, g_main_context_invoke from another thread before
  // the loop starts would run the task on that thread.
  (void)g_main_context_acquire(g_main_context_default());
}

void invoke_on_ui(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

MainWindow::MainWindow(WebKitWebView* view)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view_(view) {
  const auto& config = config::kMainWindow;
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, config.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorated);
  gtk_window_set_role(window, std::string(config::kMainWindowLabel).c_str());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
  if (config.focused) gtk_window_present(window);
}

bool MainWindow::navigate(const std::string& url) {
  webkit_web_view_load_uri(view_, url.c_str());
  return true;
}

bool MainWindow::show() {
  gtk_widget_show(window_);
  return true;
}

bool MainWindow::hide() {
  gtk_widget_hide(window_);
  return true;
}

bool MainWindow::unminimize() {
  gtk_window_deiconify(GTK_WINDOW(window_));
  return true;
}

bool MainWindow::minimize() {
  gtk_window_iconify(GTK_WINDOW(window_));
  return true;
}

bool MainWindow::set_focus() {
  // On X11 a request that does not come from a user event carries no
  // timestamp, and window managers then refuse to raise the window; the X
  // server's current time stands in for one.
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
  gtk_window_present_with_time(GTK_WINDOW(window_), time);
  return true;
}

std::optional<bool> MainWindow::is_visible() { return gtk_widget_get_visible(window_) != FALSE; }

std::optional<bool> MainWindow::is_focused() { return gtk_window_is_active(GTK_WINDOW(window_)) != FALSE; }

Window* DesktopApp::find_window(std::string_view label) {
  return label == config::kMainWindowLabel ? main_ : nullptr;
}

void DesktopApp::run_on_ui(std::function<void()> task) { invoke_on_ui(std::move(task)); }

void DesktopApp::exit(int code) {
  invoke_on_ui([this, code] {
    exit_code_ = code;
    gtk_main_quit();
  });
}

void DesktopApp::leave_bundle(std::function<void()> go) {
  if (leaver_) {
    leaver_(std::move(go));
  } else {
    go();
  }
}

}  // namespace qm::linux_host
