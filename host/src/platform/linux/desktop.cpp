/*
 * Builds and runs the desktop program. run_desktop opens the display, claims the UI thread, and
 * sets the application name and default icon. assemble_app then creates the WebKit view inside a
 * MainWindow and attaches the bridge, the hand-over, close handling and view policies before
 * loading the embedded index page. run_setup wires autostart, the wake listener thread, the tray
 * and the start-mode choice through callbacks, and gtk_main runs until quit, after which the app's
 * exit code is returned. One ModeFlags object is shared by the hand-over, the tray and the
 * start-mode watcher.
 */
#include "platform/linux/desktop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/app_config.h"
#include "core/app_setup.h"
#include "core/autostart.h"
#include "core/connectivity_probe.h"
#include "core/single_instance.h"
#include "core/start_mode.h"
#include "core/threads.h"
#include "core/tray_menu.h"
#include "platform/linux/app_shell.h"
#include "platform/linux/assemble.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/bundle_handover.h"
#include "platform/linux/host_bridge.h"
#include "platform/linux/resources.h"
#include "platform/linux/tray_indicator.h"
#include "platform/linux/view_policies.h"
#include "platform/linux/web_context.h"

namespace qm::linux_host {
namespace {

// The PNG is decoded from memory; if decoding fails, no default icon is set, and the stream is
// released either way.
void set_default_icon() {
  const auto png = app_icon_png();
  GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  g_object_unref(stream);
}

// Supplies the marker path from the environment, the executable path resolved through
// /proc/self/exe (nullopt when the link cannot be read), and a writer for the XDG autostart entry.
autostart::System autostart_system() {
  return {autostart::autostart_flag_path(autostart::process_getenv),
          []() -> std::optional<std::string> {
            std::error_code ec;
            auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (ec) return std::nullopt;
            return path.string();
          },
          [](bool enabled, const std::string& executable) {
            autostart::apply_xdg_autostart_entry(autostart::xdg_autostart_entry_path(autostart::process_getenv),
                                                 enabled, executable);
          }};
}

// The tray host is asked at every close: a panel may come or go while the
// program runs.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  // Returning TRUE stops GTK's default handling, which would destroy the window, so the window
  // survives whenever on_window_event reports that it handled the close.
  return on_window_event(*static_cast<MainWindow*>(data), WindowEvent::close_requested,
                         close_action(read_tray_host_status()))
             ? TRUE
             : FALSE;
}

}  // namespace

DesktopApp* assemble_app(const SharedModeFlags& flags) {
  // The application lives as long as the process: background threads hold
  // references to it and are never joined.
  auto* app = new DesktopApp;
  WebKitWebContext* context = create_web_context();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Built with g_object_new because web-context and user-content-manager are construct-only
  // properties of WebKitWebView.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  auto* window = new MainWindow(view);
  app->set_main_window(window);
  // The bridge and hand-over commands are attached before the first navigation, so the index page
  // has them from its first script.
  install_host_bridge(content, *window);
  install_bundle_handover(*app, *window, flags);
  g_signal_connect(window->gtk_window(), "delete-event", G_CALLBACK(on_delete_event), window);
  apply_view_policies(view, *app);
  (void)window->navigate(config::embedded_index_url());
  return app;
}

int run_desktop() {
  // Shared ownership lets the hand-over commands and the detached threads keep the flags without
  // depending on this frame.
  const auto flags = std::make_shared<ModeFlags>();

  // gtk_init_check returns false instead of exiting when no display can be opened, so the failure
  // goes through report_run_failure.
  if (!gtk_init_check(nullptr, nullptr)) return report_run_failure("cannot open the display");
  take_ui_thread();
  g_set_application_name(std::string(config::kProductName).c_str());
  set_default_icon();

  auto* app = assemble_app(flags);

  const autostart::System autostart = autostart_system();
  const auto set_autostart = [autostart](bool enabled) { autostart::set_autostart(enabled, autostart); };
  // The [&] captures refer to locals of this function, which stay alive until gtk_main returns.
  const auto error = run_setup({
      .is_autostart_enabled = [&] { return autostart::is_autostart_enabled(autostart.marker); },
      .set_autostart = set_autostart,
      .start_wake_listener = [app] { return start_detached_thread("qm-wake", [app] { run_wake_listener(*app); }); },
      .build_tray = [&](bool enabled) { return build_tray(*app, enabled, flags, set_autostart); },
      .choose_start_mode =
          [&] {
            // Each watcher body runs on its own detached thread named qm-watcher, and is_online is
            // passed in as the connectivity test.
            return choose_start_mode(*app, flags, is_online, [](std::function<void()> body) {
              return start_detached_thread("qm-watcher", std::move(body));
            });
          },
  });
  // run_setup yields an error message only on failure, which ends the run before the main loop
  // starts.
  if (error) return report_run_failure(*error);

  gtk_main();
  return app->exit_code();
}

}  // namespace qm::linux_host

// The unmangled C name lets the executable find this entry point in the module.
extern "C" int qm_run_desktop() { return qm::linux_host::run_desktop(); }
