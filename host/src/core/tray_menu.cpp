#include "core/tray_menu.h"

#include "core/app_config.h"
#include "core/single_instance.h"

namespace qm {

std::array<MenuItemSpec, 5> tray_menu_items(bool autostart_enabled) {
  return {{
      {"open", "Open Quillmere", MenuItemKind::plain, false},
      {"autostart", "Auto-Start on Boot", MenuItemKind::check, autostart_enabled},
      {"reload_live", "Connect to Live Platform (Online)", MenuItemKind::plain, false},
      {"offline_mode", "Switch to Cached Offline Bundle", MenuItemKind::plain, false},
      {"quit", "Quit Quillmere", MenuItemKind::plain, false},
  }};
}

void on_tray_menu_event(TrayMenuContext& context, std::string_view item_id) {
  if (item_id == "open") {
    focus_main_window(context.app);
  } else if (item_id == "quit") {
    context.app.exit(0);
  } else if (item_id == "autostart") {
    // An unreadable check mark counts as checked: auto-start stays on.
    context.set_autostart(context.autostart_checked().value_or(true));
  } else if (item_id == "reload_live" || item_id == "offline_mode") {
    const bool live = item_id == "reload_live";
    context.flags->offline_pinned.exchange(!live);
    Window* window = context.app.find_window(config::kMainWindowLabel);
    if (window == nullptr) return;
    if (live) {
      // An explicit choice, made also while the platform may not answer:
      // the bundle page still hands over what it keeps before it goes.
      App& app = context.app;
      const SharedModeFlags flags = context.flags;
      app.leave_bundle([&app, flags] {
        if (flags->offline_pinned.load()) return;  // the user chose the bundle again meanwhile
        if (Window* target = app.find_window(config::kMainWindowLabel)) show_live(*target, *flags);
      });
    } else {
      show_offline(*window, *context.flags);
    }
    bring_forward(*window);
  }
}

void on_tray_icon_event(App& app, const TrayIconEvent& event) {
  if (event.kind != TrayEventKind::click || event.button != MouseButton::left ||
      event.state != ButtonState::up) {
    return;
  }
  Window* window = app.find_window(config::kMainWindowLabel);
  if (window == nullptr) return;
  // A failed query counts as "no": the window is then brought forward.
  if (window->is_visible().value_or(false) && window->is_focused().value_or(false)) {
    (void)window->hide();
    return;
  }
  bring_forward(*window);
}

bool on_window_event(Window& window, WindowEvent event, CloseAction action) {
  if (event != WindowEvent::close_requested) return false;
  if (action == CloseAction::minimize) {
    (void)window.minimize();
  } else {
    (void)window.hide();
  }
  return true;
}

}  // namespace qm
