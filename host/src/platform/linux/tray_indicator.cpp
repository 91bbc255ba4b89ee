#include "platform/linux/tray_indicator.h"

#include <libayatana-appindicator/app-indicator.h>

#include <span>
#include <string>

#include "core/app_config.h"
#include "core/tray_menu.h"
#include "platform/linux/resources.h"

namespace qm::linux_host {
namespace {

constexpr const char* kIconName = "io.quillmere.desktop-tray";

struct Tray {
  TrayMenuContext context;
  GtkCheckMenuItem* autostart_item = nullptr;
};

// Indicator hosts take icons by name from a directory, so the embedded
// image is written to the user's cache once; without it the icon is built
// without an image.
std::optional<std::string> icon_directory() {
  gchar* dir = g_build_filename(g_get_user_cache_dir(), std::string(config::kIdentifier).c_str(), "tray",
                                nullptr);
  std::string path = dir;
  g_free(dir);
  const std::string file = path + "/" + kIconName + ".png";
  const auto png = app_icon_png();
  gchar* existing = nullptr;
  gsize existing_size = 0;
  const bool current = g_file_get_contents(file.c_str(), &existing, &existing_size, nullptr) &&
                       existing_size == png.size() && std::equal(png.begin(), png.end(), existing);
  g_free(existing);
  if (current) return path;
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0 ||
      !g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(png.data()),
                           static_cast<gssize>(png.size()), nullptr)) {
    return std::nullopt;
  }
  return path;
}

BuiltTray* g_built = nullptr;

void on_item_activated(GtkMenuItem* item, gpointer data) {
  auto* tray = static_cast<Tray*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "qm-item-id"));
  if (id != nullptr) on_tray_menu_event(tray->context, id);
}

}  // namespace

const BuiltTray* built_tray() { return g_built; }

std::optional<std::string> build_tray(DesktopApp& app, bool autostart_enabled, const SharedModeFlags& flags,
                                      std::function<void(bool)> set_autostart) {
  // The tray lives as long as the process.
  auto* tray = new Tray{TrayMenuContext{app, flags, nullptr, std::move(set_autostart)}};
  tray->context.autostart_checked = [tray]() -> std::optional<bool> {
    if (tray->autostart_item == nullptr) return std::nullopt;
    return gtk_check_menu_item_get_active(tray->autostart_item) != FALSE;
  };

  GtkWidget* menu = gtk_menu_new();
  for (const MenuItemSpec& spec : tray_menu_items(autostart_enabled)) {
    const std::string label(spec.label);
    GtkWidget* item = spec.kind == MenuItemKind::check ? gtk_check_menu_item_new_with_label(label.c_str())
                                                       : gtk_menu_item_new_with_label(label.c_str());
    if (item == nullptr) return "cannot create the tray menu item " + std::string(spec.id);
    if (spec.kind == MenuItemKind::check) {
      tray->autostart_item = GTK_CHECK_MENU_ITEM(item);
      gtk_check_menu_item_set_active(tray->autostart_item, spec.checked);
    }
    // The ids are static strings; the item only points at them.
    g_object_set_data(G_OBJECT(item), "qm-item-id", const_cast<char*>(spec.id.data()));
    // The check item toggles itself before "activate" reaches us, so the
    // handler reads the user's new choice.
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activated), tray);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);

  const auto icons = icon_directory();
  AppIndicator* indicator =
      icons ? app_indicator_new_with_path(std::string(config::kIdentifier).c_str(), kIconName,
                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icons->c_str())
            : app_indicator_new(std::string(config::kIdentifier).c_str(), "",
                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator == nullptr) return "cannot create the tray icon";
  // Indicators have no tooltip of their own; hosts show the title there.
  app_indicator_set_title(indicator, std::string(kTrayTooltip).c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  g_built = new BuiltTray{indicator, GTK_WIDGET(g_object_ref(menu)), icons.value_or(""), kIconName};
  return std::nullopt;
}

TrayHostStatus read_tray_host_status() {
  TrayHostStatus status;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return status;
  status.session_bus = true;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
  if (reply == nullptr) {
    // Only a missing name means there is no watcher; a watcher that fails
    // to answer leaves the host's presence unknown.
    status.watcher = !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) &&
                     !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_error_free(error);
  } else {
    status.watcher = true;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) status.host_registered = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return status;
}

}  // namespace qm::linux_host
