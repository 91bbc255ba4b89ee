#pragma once
// The host bridge's command table: every command group a permitted page may
// call, with its argument checks and logic. It reaches the system only
// through the small interfaces below, which the platform backend implements
// (and tests fake). Everything here runs on the UI thread.
//
// A command takes one JSON object of arguments and answers one JSON value or
// an error text. Objects the page holds on to (images, menus and their
// items, tray icons) are resources: the page gets a numeric resource id
// ("rid") and passes it back; ids are private to the page that made them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace qm::bridge {

struct Answer {
  bool ok = true;
  json::Value value;
  std::string error;
};

// ---- paths ----

// The system's own directories the path commands start from; the
// application's directories are derived from them.
enum class BaseDirectory {
  home, config, data, local_data, cache, runtime, temp, resource,
  audio, desktop, document, download, picture, public_share, templates, video,
};

class Directories {
 public:
  virtual ~Directories() = default;
  // nullopt when the system has no such directory.
  virtual std::optional<std::string> base(BaseDirectory which) = 0;
};

// ---- events ----

class EventDelivery {
 public:
  virtual ~EventDelivery() = default;
  // Hands `message` ({event, id, payload}) to the page of the web view
  // `target`; the page runs the listener `id` with it.
  virtual void deliver(const std::string& target, const json::Value& message) = 0;
};

// ---- web views ----

struct WebViewInfo {
  std::string label;
  std::string window_label;
};

struct Bounds {
  int x = 0, y = 0, width = 0, height = 0;  // physical pixels, relative to the window
};

class WebViews {
 public:
  virtual ~WebViews() = default;
  virtual std::vector<WebViewInfo> list() = 0;
  virtual std::optional<Bounds> bounds(const std::string& label) = 0;
  // Opens the developer tools when closed and closes them when open;
  // the new state (true = open), nullopt when the view has none.
  virtual std::optional<bool> toggle_devtools(const std::string& label) = 0;
};

// ---- images ----

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // nullopt when the bytes or the file are not an image the system reads.
  virtual std::optional<Image> decode(std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<Image> decode_file(const std::string& path) = 0;
};

// ---- menus ----

enum class MenuKind { menu, submenu, normal, check, icon, predefined };

// Items whose action the host performs itself: edit commands on the web
// view's content, and a separator.
enum class PredefinedItem { separator, undo, redo, cut, copy, paste, select_all };

struct Accelerator {
  bool ctrl = false, shift = false, alt = false, super = false;
  // "A".."Z", "0".."9", "F1".."F24", or a named key (see parse_accelerator).
  std::string key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Parses "CmdOrCtrl+Shift+K"-style text; nullopt when it is not one
// modifier set plus exactly one known key.
std::optional<Accelerator> parse_accelerator(std::string_view text);

struct MenuItem {
  MenuKind kind = MenuKind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;  // check items
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;                 // icon items
  PredefinedItem predefined = PredefinedItem::separator;
  std::vector<std::shared_ptr<MenuItem>> items;      // menus and submenus
  std::string owner;                                 // label of the web view that made it
};

enum class MenuSlot { application, window };

class MenuShell {
 public:
  virtual ~MenuShell() = default;
  // Shows `menu` as the application menu, or as the menu bar of the window
  // `window_label`. False when it cannot.
  virtual bool install(MenuSlot slot, const std::string& window_label, std::shared_ptr<const MenuItem> menu) = 0;
  // Pops `menu` up over the web view `label`, at `at` (logical pixels in the
  // view) or at the pointer.
  virtual bool popup(std::shared_ptr<const MenuItem> menu, const std::string& label,
                     std::optional<std::pair<int, int>> at) = 0;
  // An installed menu's model changed: realise it again.
  virtual void refresh() = 0;
};

// ---- tray ----

class TrayIcons {
 public:
  virtual ~TrayIcons() = default;
  virtual bool exists(const std::string& id) = 0;
  virtual bool remove(const std::string& id) = 0;
  // A null icon or menu puts the host's own back.
  virtual bool set_icon(const std::string& id, std::shared_ptr<const Image> icon) = 0;
  virtual bool set_menu(const std::string& id, std::shared_ptr<const MenuItem> menu) = 0;
  virtual bool set_title(const std::string& id, const std::optional<std::string>& title) = 0;
  virtual bool set_visible(const std::string& id, bool visible) = 0;
  virtual bool set_temp_dir(const std::string& id, const std::optional<std::string>& path) = 0;
};

struct Services {
  Directories* directories = nullptr;
  EventDelivery* events = nullptr;
  WebViews* webviews = nullptr;
  ImageDecoder* images = nullptr;
  MenuShell* menus = nullptr;
  TrayIcons* trays = nullptr;
};

// What a tray icon's page-set properties are; those the platform's tray
// cannot show are kept here so that they read back as set.
struct TrayState {
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::optional<std::string> temp_dir;
  bool visible = true;
  bool show_menu_on_left_click = true;
};

// The event a click on a page-made menu item sends to that page, with
// {id, checked?} as payload.
inline constexpr std::string_view kMenuClickEvent = "menu-item-click";

class CommandTable {
 public:
  explicit CommandTable(Services services);
  ~CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  bool handles(std::string_view command) const;
  std::vector<std::string> commands() const;

  // Runs `command` for the page shown in the web view `caller`, which the
  // caller has already checked against the access policy.
  Answer dispatch(const std::string& caller, std::string_view command, const json::Value& args);

  // The page in `label` went away: its listeners and resource ids go with it
  // (menus and icons it installed stay where they are).
  void page_gone(const std::string& label);

  // Emits an event from the host: to every web view, or to one.
  void emit(std::string_view event, const json::Value& payload, const std::optional<std::string>& target = {});

  // A page-made menu item was chosen; `checked` is a check item's new state.
  void menu_item_activated(const MenuItem& item, std::optional<bool> checked);

  const TrayState* tray_state(const std::string& id) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The application's identifier directories: <base>/<identifier>.
std::optional<std::string> resolve_directory(Directories& directories, std::string_view name);

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
bool is_valid_event_name(std::string_view name);

}  // namespace qm::bridge
