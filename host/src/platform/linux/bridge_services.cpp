/*
 * Implements on Linux the platform services the host bridge's command table calls: base
 * directories, event delivery to the page, the web view's bounds and inspector, image decoding,
 * menus and the tray indicator. The constructor passes this object into every slot of
 * bridge::Services, so one CommandTable routes each group of commands back here. Menus are
 * realised into GTK widgets from shared MenuItem trees. The application and window menus end up as
 * one menu bar above the web view, in a box created on first use. Tray calls act only on the
 * indicator built_tray returns, and fail once remove has run.
 */
#include "platform/linux/bridge_services.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <cstring>

#include "core/app_config.h"
#include "core/tray_menu.h"
#include "platform/linux/tray_indicator.h"

namespace qm::linux_host {
namespace {

// A null or empty string counts as no value, so an unset directory never comes back as an empty
// path.
std::optional<std::string> text(const gchar* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> special(GUserDirectory which) { return text(g_get_user_special_dir(which)); }

std::optional<std::string> executable_directory() {
  // Reads the /proc/self/exe link to get the running executable's directory, or nullopt when the
  // link cannot be read.
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return std::nullopt;
  gchar* dir = g_path_get_dirname(exe);
  std::string out = dir;
  g_free(dir);
  g_free(exe);
  return out;
}

// The image of a pixbuf as straight RGBA rows without padding.
bridge::Image to_image(GdkPixbuf* pixbuf) {
  // A pixbuf without alpha is copied with an opaque alpha channel added, while one with alpha is
  // only reffed, so both branches end with the single unref below.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  bridge::Image image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  // Rows may be padded past width × 4 bytes, so only the first width × 4 bytes of each row are
  // copied: width 3 with stride 16 keeps 12 bytes per row.
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.reserve(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    const guint8* start = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    image.rgba.insert(image.rgba.end(), start, start + std::size_t{image.width} * 4);
  }
  g_object_unref(rgba);
  return image;
}

// A pixbuf sharing `image`'s pixels; valid while `image` lives.
GdkPixbuf* to_pixbuf(const bridge::Image& image) {
  // The rowstride is exactly width × 4, matching the unpadded layout to_image produces.
  return gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                  static_cast<int>(image.height), static_cast<int>(image.width) * 4, nullptr,
                                  nullptr);
}

guint keyval(const std::string& key) {
  // A single character maps through its lower-case form, so "A" and "a" give the same key.
  if (key.size() == 1) return gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(key[0])));
  if (key.size() >= 2 && key[0] == 'F' && g_ascii_isdigit(key[1])) {
    // Digits after "F" count up from F1: "F5" gives GDK_KEY_F1 + 4. A lone "F" was already taken
    // as the letter above.
    return GDK_KEY_F1 + static_cast<guint>(std::atoi(key.c_str() + 1) - 1);
  }
  static const std::pair<const char*, guint> named[] = {
      {"Enter", GDK_KEY_Return}, {"Escape", GDK_KEY_Escape}, {"Space", GDK_KEY_space}, {"Tab", GDK_KEY_Tab},
      {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete}, {"Insert", GDK_KEY_Insert},
      {"Home", GDK_KEY_Home}, {"End", GDK_KEY_End}, {"PageUp", GDK_KEY_Page_Up}, {"PageDown", GDK_KEY_Page_Down},
      {"Up", GDK_KEY_Up}, {"Down", GDK_KEY_Down}, {"Left", GDK_KEY_Left}, {"Right", GDK_KEY_Right},
      {"Plus", GDK_KEY_plus}, {"Minus", GDK_KEY_minus}, {"Comma", GDK_KEY_comma}, {"Period", GDK_KEY_period},
  };
  for (const auto& [name, value] : named) {
    if (key == name) return value;
  }
  return 0;
}

GdkModifierType modifiers(const bridge::Accelerator& accelerator) {
  int mods = 0;
  if (accelerator.ctrl) mods |= GDK_CONTROL_MASK;
  if (accelerator.shift) mods |= GDK_SHIFT_MASK;
  if (accelerator.alt) mods |= GDK_MOD1_MASK;
  if (accelerator.super) mods |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mods);
}

const char* editing_command(bridge::PredefinedItem item) {
  switch (item) {
    case bridge::PredefinedItem::undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case bridge::PredefinedItem::redo: return WEBKIT_EDITING_COMMAND_REDO;
    case bridge::PredefinedItem::cut: return WEBKIT_EDITING_COMMAND_CUT;
    case bridge::PredefinedItem::copy: return WEBKIT_EDITING_COMMAND_COPY;
    case bridge::PredefinedItem::paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case bridge::PredefinedItem::select_all: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    case bridge::PredefinedItem::separator: break;
  }
  // Separators have no editing command, and a nullptr makes on_activate do nothing.
  return nullptr;
}

// What a realised menu item needs when it is chosen.
struct ItemLink {
  BridgeServices* services;
  // Shared ownership keeps the item alive as long as its widget's handler, even after the page
  // installs a new menu tree.
  std::shared_ptr<const bridge::MenuItem> item;
  WebKitWebView* view;
};

void on_activate(GtkMenuItem* widget, gpointer data) {
  auto* link = static_cast<ItemLink*>(data);
  const auto& item = *link->item;
  // Predefined items run the view's editing command and are never reported to the command table.
  if (item.kind == bridge::MenuKind::predefined) {
    if (const char* command = editing_command(item.predefined)) {
      webkit_web_view_execute_editing_command(link->view, command);
    }
    return;
  }
  std::optional<bool> checked;
  // Only check items report a state; every other kind passes nullopt.
  if (GTK_IS_CHECK_MENU_ITEM(widget)) checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != FALSE;
  link->services->table().menu_item_activated(item, checked);
}

}  // namespace

BridgeServices::BridgeServices(MainWindow& window, bridge::AccessPolicy policy, const char* script_world)
    : window_(window), policy_(std::move(policy)), world_(script_world) {
  // Every service slot points at this object, so it must outlive the table it owns.
  table_ = std::make_unique<bridge::CommandTable>(bridge::Services{this, this, this, this, this, this});
}

// ---- paths ----

std::optional<std::string> BridgeServices::base(bridge::BaseDirectory which) {
  using bridge::BaseDirectory;
  switch (which) {
    case BaseDirectory::home: return text(g_get_home_dir());
    case BaseDirectory::config: return text(g_get_user_config_dir());
    case BaseDirectory::data:
    // data and local_data both map to the XDG data directory.
    case BaseDirectory::local_data: return text(g_get_user_data_dir());
    case BaseDirectory::cache: return text(g_get_user_cache_dir());
    // GLib falls back to the cache directory without XDG_RUNTIME_DIR; a
    // runtime directory only exists when the session provides one.
    case BaseDirectory::runtime: return text(std::getenv("XDG_RUNTIME_DIR"));
    case BaseDirectory::temp: return text(g_get_tmp_dir());
    case BaseDirectory::resource: return executable_directory();
    case BaseDirectory::audio: return special(G_USER_DIRECTORY_MUSIC);
    case BaseDirectory::desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case BaseDirectory::document: return special(G_USER_DIRECTORY_DOCUMENTS);
    case BaseDirectory::download: return special(G_USER_DIRECTORY_DOWNLOAD);
    case BaseDirectory::picture: return special(G_USER_DIRECTORY_PICTURES);
    case BaseDirectory::public_share: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case BaseDirectory::templates: return special(G_USER_DIRECTORY_TEMPLATES);
    case BaseDirectory::video: return special(G_USER_DIRECTORY_VIDEOS);
  }
  return std::nullopt;
}

// ---- events ----

void BridgeServices::deliver(const std::string& target, const json::Value& message) {
  // Only the main window receives events; any other target is dropped without notice.
  if (target != config::kMainWindowLabel) return;
  // Only a page the bridge serves gets events, whatever registered them.
  const char* page = webkit_web_view_get_uri(window_.view());
  if (page == nullptr || !bridge::allows(policy_, target, page)) return;
  // Dispatched from the bridge's own script world on the top document; the
  // page's bridge script hands it to the listener.
  const std::string script = "document.dispatchEvent(new CustomEvent('quillmere-host-event', { detail: " +
                             json::dump(json::dump(message)) + " }));";
  // The message is serialised twice. The inner dump gives its JSON text, and the outer one turns
  // that text into a quoted JavaScript string, so detail reaches the page as a string for its
  // bridge script to parse. No completion callback is passed, so no result or error comes back.
  webkit_web_view_evaluate_javascript(window_.view(), script.c_str(), -1, world_.c_str(), nullptr, nullptr,
                                      nullptr, nullptr);
}

// ---- web views ----

std::vector<bridge::WebViewInfo> BridgeServices::list() {
  const std::string label(config::kMainWindowLabel);
  // The main window's single web view is the only entry, listed under the window label.
  return {{label, label}};
}

std::optional<bridge::Bounds> BridgeServices::bounds(const std::string& label) {
  if (label != config::kMainWindowLabel) return std::nullopt;
  GtkWidget* view = GTK_WIDGET(window_.view());
  // A view that is not yet realised has no geometry, so its bounds are unknown.
  if (!gtk_widget_get_realized(view)) return std::nullopt;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, GTK_WIDGET(window_.gtk_window()), 0, 0, &x, &y);
  // GTK gives logical units, which are scaled to device pixels: on a scale-2 display a view 400
  // wide at offset 10 reports width 800 and x 20.
  const int scale = gtk_widget_get_scale_factor(view);
  return bridge::Bounds{x * scale, y * scale, gtk_widget_get_allocated_width(view) * scale,
                        gtk_widget_get_allocated_height(view) * scale};
}

std::optional<bool> BridgeServices::toggle_devtools(const std::string& label) {
  if (label != config::kMainWindowLabel) return std::nullopt;
  WebKitSettings* settings = webkit_web_view_get_settings(window_.view());
  // Developer extras are switched on by every call. An inspector that already has its own web view
  // counts as open, so the call closes it and returns false.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window_.view());
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
    return false;
  }
  webkit_web_inspector_show(inspector);
  return true;
}

// ---- images ----

std::optional<bridge::Image> BridgeServices::decode(std::span<const std::uint8_t> bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // The loader is closed even after a failed write so that it finishes before release; the image
  // counts only when both steps succeed.
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) != FALSE;
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  std::optional<bridge::Image> image;
  if (written && closed) {
    // The pixbuf belongs to the loader, so it is copied out before the loader is unreffed.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) image = to_image(pixbuf);
  }
  g_object_unref(loader);
  return image;
}

std::optional<bridge::Image> BridgeServices::decode_file(const std::string& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (pixbuf == nullptr) return std::nullopt;
  bridge::Image image = to_image(pixbuf);
  g_object_unref(pixbuf);
  return image;
}

// ---- menus ----

GtkWidget* BridgeServices::realise_item(const std::shared_ptr<const bridge::MenuItem>& item,
                                        GtkAccelGroup* accelerators) {
  using bridge::MenuKind;
  GtkWidget* widget = nullptr;
  switch (item->kind) {
    case MenuKind::predefined:
      // A predefined item other than a separator is a plain labelled item; its action comes from
      // editing_command when chosen.
      widget = item->predefined == bridge::PredefinedItem::separator ? gtk_separator_menu_item_new()
                                                                     : gtk_menu_item_new_with_label(item->text.c_str());
      break;
    case MenuKind::check:
      widget = gtk_check_menu_item_new_with_label(item->text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->checked);
      break;
    case MenuKind::icon: {
      // GTK 3 menu items have no icon of their own: an image beside the label.
      widget = gtk_menu_item_new();
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
      if (item->icon) {
        GdkPixbuf* full = to_pixbuf(*item->icon);
        // The icon is scaled to 16 × 16 without keeping its aspect ratio. The full-size pixbuf
        // only borrows the item's pixels and is released at once.
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(small), FALSE, FALSE, 0);
        g_object_unref(small);
        g_object_unref(full);
      }
      GtkWidget* label = gtk_accel_label_new(item->text.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      // Tying the label to the item lets it show the item's accelerator.
      gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
      gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(widget), box);
      break;
    }
    case MenuKind::submenu:
    case MenuKind::menu:
      widget = gtk_menu_item_new_with_label(item->text.c_str());
      // A submenu reuses the same accelerator group, so its shortcuts also reach the window, and a
      // nested menu is never a bar.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), realise_menu(item, accelerators, false));
      break;
    case MenuKind::normal:
      widget = gtk_menu_item_new_with_label(item->text.c_str());
      break;
  }
  gtk_widget_set_sensitive(widget, item->enabled);
  // With a group the shortcut is bound and shown. Without one, as in pop-up and tray menus, only
  // an accel-label child displays the keys. An icon item's child is a box, so such an item shows
  // none.
  if (item->accelerator) {
    const guint key = keyval(item->accelerator->key);
    const GdkModifierType mods = modifiers(*item->accelerator);
    if (accelerators != nullptr) {
      gtk_widget_add_accelerator(widget, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
    } else if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget)); child != nullptr && GTK_IS_ACCEL_LABEL(child)) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
    }
  }
  // Submenu holders and separators get no activate handler. Every other item gets its own
  // ItemLink, deleted by the closure's destroy notifier when the handler goes.
  if (item->kind != MenuKind::submenu && item->kind != MenuKind::menu &&
      !(item->kind == MenuKind::predefined && item->predefined == bridge::PredefinedItem::separator)) {
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), new ItemLink{this, item, window_.view()},
                          [](gpointer data, GClosure*) { delete static_cast<ItemLink*>(data); },
                          static_cast<GConnectFlags>(0));
  }
  gtk_widget_show_all(widget);
  return widget;
}

GtkWidget* BridgeServices::realise_menu(const std::shared_ptr<const bridge::MenuItem>& menu,
                                        GtkAccelGroup* accelerators, bool bar) {
  GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
  // Only a drop-down menu is given the group; a bar's items are bound through the group the caller
  // added to the window.
  if (!bar && accelerators != nullptr) gtk_menu_set_accel_group(GTK_MENU(shell), accelerators);
  for (const auto& item : menu->items) gtk_menu_shell_append(GTK_MENU_SHELL(shell), realise_item(item, accelerators));
  gtk_widget_show_all(shell);
  return shell;
}

void BridgeServices::show_menu_bar() {
  GtkWindow* window = window_.gtk_window();
  if (box_ == nullptr) {
    // The window first held the web view alone; a box puts a menu bar above it.
    GtkWidget* view = GTK_WIDGET(window_.view());
    // The extra reference keeps the view alive while it is outside any container, since removing
    // it would otherwise drop its last reference.
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), view);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // pack_end keeps the view below any menu bar packed at the start of the box.
    gtk_box_pack_end(GTK_BOX(box_), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box_);
    g_object_unref(view);
    gtk_widget_show_all(box_);
  }
  // The previous bar and accelerator group are discarded before a new one is built, so each call
  // leaves at most one of each.
  if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
  menu_bar_ = nullptr;
  if (accelerators_ != nullptr) {
    gtk_window_remove_accel_group(window, accelerators_);
    g_object_unref(accelerators_);
    accelerators_ = nullptr;
  }
  // On Linux the application menu is shown as the menu bar of a window that
  // has no menu of its own.
  const auto& menu = window_menu_ ? window_menu_ : app_menu_;
  // With neither slot filled the window has no bar, but the box stays.
  if (!menu) return;
  accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accelerators_);
  menu_bar_ = realise_menu(menu, accelerators_, true);
  gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
}

bool BridgeServices::install(bridge::MenuSlot slot, const std::string& window_label,
                             std::shared_ptr<const bridge::MenuItem> menu) {
  // A window menu is accepted only for the main window; the application slot ignores the label.
  if (slot == bridge::MenuSlot::window && window_label != config::kMainWindowLabel) return false;
  (slot == bridge::MenuSlot::application ? app_menu_ : window_menu_) = std::move(menu);
  show_menu_bar();
  return true;
}

bool BridgeServices::popup(std::shared_ptr<const bridge::MenuItem> menu, const std::string& label,
                           std::optional<std::pair<int, int>> at) {
  if (label != config::kMainWindowLabel) return false;
  GtkWidget* view = GTK_WIDGET(window_.view());
  GdkWindow* surface = gtk_widget_get_window(view);
  // A view that is not realised or not mapped has nowhere to anchor the pop-up.
  if (surface == nullptr || !gtk_widget_get_mapped(view)) return false;
  GtkWidget* shell = realise_menu(menu, nullptr, false);
  gtk_menu_attach_to_widget(GTK_MENU(shell), view, nullptr);
  // A pop-up lives until it closes.
  g_signal_connect(shell, "deactivate", G_CALLBACK(+[](GtkMenuShell* s, gpointer) {
                     // Destruction is put off to an idle callback, so the menu is not destroyed
                     // inside its own deactivate signal.
                     g_idle_add([](gpointer w) {
                       gtk_widget_destroy(GTK_WIDGET(w));
                       return G_SOURCE_REMOVE;
                     }, s);
                   }), nullptr);
  // A one-pixel rectangle marks the anchor; without a given position it is filled from the
  // pointer's current place over the view.
  GdkRectangle point{0, 0, 1, 1};
  if (at) {
    // Given coordinates are relative to the view and are moved into the toplevel's. The pop-up is
    // refused when that toplevel is not the main window.
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), at->first, at->second, &point.x, &point.y);
    if (GTK_WIDGET(window_.gtk_window()) != gtk_widget_get_toplevel(view)) return false;
    surface = gtk_widget_get_window(GTK_WIDGET(window_.gtk_window()));
  } else {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
    gdk_window_get_device_position(surface, pointer, &point.x, &point.y, nullptr);
  }
  gtk_menu_popup_at_rect(GTK_MENU(shell), surface, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  return true;
}

void BridgeServices::refresh() {
  // Rebuilds only what has been installed: the bar when either menu slot is set, and the tray menu
  // through set_menu, which does nothing once the tray is removed.
  if (app_menu_ || window_menu_) show_menu_bar();
  if (tray_menu_) (void)set_menu(std::string(config::kIdentifier), tray_menu_);
}

// ---- tray ----
//
// The tray is a StatusNotifierItem indicator (see tray_indicator.cpp). It
// has no tooltip and no click of its own: the tooltip and the left-click
// choice are kept by the command table and read back as set, but the
// indicator cannot show them; a click always opens the menu.

bool BridgeServices::exists(const std::string& id) {
  // Exactly one tray exists, named by the configured identifier, and only until remove marks it
  // gone.
  return built_tray() != nullptr && !tray_removed_ && id == config::kIdentifier;
}

bool BridgeServices::remove(const std::string& id) {
  if (!exists(id)) return false;
  // Removing only makes the indicator passive, but tray_removed_ then makes every tray call fail,
  // set_visible included.
  app_indicator_set_status(built_tray()->indicator, APP_INDICATOR_STATUS_PASSIVE);
  tray_removed_ = true;
  return true;
}

bool BridgeServices::set_icon(const std::string& id, std::shared_ptr<const bridge::Image> icon) {
  if (!exists(id)) return false;
  const BuiltTray& tray = *built_tray();
  // A null icon restores the indicator's own named icon from its directory; this fails when that
  // directory is unknown.
  if (!icon) {
    if (tray.icon_directory.empty()) return false;
    app_indicator_set_icon_theme_path(tray.indicator, tray.icon_directory.c_str());
    app_indicator_set_icon_full(tray.indicator, tray.icon_name.c_str(), config::kProductName.data());
    tray_icon_.reset();
    return true;
  }
  // Indicator hosts read icons by name from a directory, and keep what they
  // read under that name: every new image gets a new name.
  const std::string dir = tray_temp_dir_.value_or(tray.icon_directory);
  if (dir.empty() || g_mkdir_with_parents(dir.c_str(), 0700) != 0) return false;
  // The serial counts up across calls: the first page icon is named "<icon_name>-1", the next
  // "<icon_name>-2".
  const std::string name = tray.icon_name + "-" + std::to_string(++tray_icon_serial_);
  GdkPixbuf* pixbuf = to_pixbuf(*icon);
  const std::string file = dir + "/" + name + ".png";
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr) != FALSE;
  g_object_unref(pixbuf);
  if (!saved) return false;
  // After "-3" is saved, "-2" is deleted from the same directory; a failed removal is ignored.
  if (tray_icon_serial_ > 1) {
    // The previous page-set image is no longer shown.
    const std::string old = dir + "/" + tray.icon_name + "-" + std::to_string(tray_icon_serial_ - 1) + ".png";
    g_remove(old.c_str());
  }
  // The theme path is set on each call because the directory can change between calls.
  app_indicator_set_icon_theme_path(tray.indicator, dir.c_str());
  app_indicator_set_icon_full(tray.indicator, name.c_str(), config::kProductName.data());
  tray_icon_ = std::move(icon);
  return true;
}

bool BridgeServices::set_menu(const std::string& id, std::shared_ptr<const bridge::MenuItem> menu) {
  if (!exists(id)) return false;
  const BuiltTray& tray = *built_tray();
  tray_menu_ = menu;
  // The host's own menu comes back when the page takes its menu away, so
  // the tray never ends up without "Quit".
  GtkWidget* shell = menu ? realise_menu(menu, nullptr, false) : tray.host_menu;
  // A page menu is realised anew on every call.
  app_indicator_set_menu(tray.indicator, GTK_MENU(shell));
  return true;
}

bool BridgeServices::set_title(const std::string& id, const std::optional<std::string>& title) {
  if (!exists(id)) return false;
  // Without a title, the tray tooltip text becomes the indicator's title.
  app_indicator_set_title(built_tray()->indicator, title.value_or(std::string(kTrayTooltip)).c_str());
  return true;
}

bool BridgeServices::set_visible(const std::string& id, bool visible) {
  if (!exists(id)) return false;
  app_indicator_set_status(built_tray()->indicator,
                           visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  return true;
}

bool BridgeServices::set_temp_dir(const std::string& id, const std::optional<std::string>& path) {
  if (!exists(id)) return false;
  // The path is only stored; it takes effect at the next set_icon with an image.
  tray_temp_dir_ = path;
  return true;
}

}  // namespace qm::linux_host
