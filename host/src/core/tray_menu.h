#pragma once
// The tray icon's menu and the handlers for the menu, the icon and the
// window's close request.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "core/shell.h"
#include "core/start_mode.h"
#include "core/window_policy.h"

namespace qm {

inline constexpr std::string_view kTrayTooltip = "Quillmere Desktop";

enum class MenuItemKind { plain, check };

struct MenuItemSpec {
  std::string_view id;
  std::string_view label;
  MenuItemKind kind;
  bool checked;  // check items only
};

// The five items, in menu order; all enabled, no separators, no accelerators.
std::array<MenuItemSpec, 5> tray_menu_items(bool autostart_enabled);

// What the menu handler holds for the life of the process.
struct TrayMenuContext {
  App& app;
  SharedModeFlags flags;
  // The `autostart` check item's state (already toggled by the tray facility
  // when the click arrives); nullopt when it cannot be read.
  std::function<std::optional<bool>()> autostart_checked;
  std::function<void(bool enabled)> set_autostart;
};

// Runs the command of the chosen item; unknown ids are ignored. UI thread.
void on_tray_menu_event(TrayMenuContext& context, std::string_view item_id);

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayIconEvent {
  TrayEventKind kind;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

// A released left click hides the window when it is visible and focused and
// brings it forward otherwise; every other event is ignored. UI thread.
void on_tray_icon_event(App& app, const TrayIconEvent& event);

enum class WindowEvent { close_requested, other };

// Close-to-hide: returns true when the shell must cancel the close (the
// window has then been hidden, or minimised when `action` says so because
// no tray icon could bring a hidden window back). Registered for every
// window.
bool on_window_event(Window& window, WindowEvent event, CloseAction action);

}  // namespace qm
