#pragma once
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <optional>
#include <string>

#include "core/start_mode.h"
#include "core/window_policy.h"
#include "platform/linux/app_shell.h"

namespace qm::linux_host {

// Builds the tray icon with its five-item menu as a StatusNotifierItem
// (libayatana-appindicator). Returns an error text when it cannot be built.
std::optional<std::string> build_tray(DesktopApp& app, bool autostart_enabled, const SharedModeFlags& flags,
                                      std::function<void(bool)> set_autostart);

// The tray icon as build_tray made it, for the host bridge's tray commands;
// null until it has been built.
struct BuiltTray {
  AppIndicator* indicator = nullptr;
  GtkWidget* host_menu = nullptr;   // the five-item menu (a reference is held)
  std::string icon_directory;       // empty when the icon could not be written
  std::string icon_name;
};
const BuiltTray* built_tray();

// Asks the session bus whether a tray host will show the icon: the
// StatusNotifier watcher's IsStatusNotifierHostRegistered property.
TrayHostStatus read_tray_host_status();

}  // namespace qm::linux_host
