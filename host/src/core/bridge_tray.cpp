// Tray commands: the page looks a tray icon up by id and changes how it
// looks; creating tray icons is not offered.
#include "core/app_config.h"
#include "core/bridge_internal.h"
#include "core/path_text.h"

namespace qm::bridge {
namespace {

// Every tray command reaches the service through here, so with no tray service each one throws
// instead of answering.
TrayIcons& trays(Call& call) {
  if (call.state.services.trays == nullptr) throw CommandError("there is no tray here");
  return *call.state.services.trays;
}

// The tray icon behind the page's resource id, still present.
std::string tray_id(Call& call) {
  // Existence is checked on each call because the resource holds only the id text;
  // tray.remove_by_id leaves such resources in place, and they then fail here.
  const TrayRef& ref = call.state.resource<TrayRef>(call.caller, call.args.rid("rid"), "a tray icon");
  if (!trays(call).exists(ref.id)) throw CommandError("the tray icon `" + ref.id + "` is gone");
  return ref.id;
}

// Turns a false answer from the tray service into a CommandError naming the property.
void require(bool done, const char* what) {
  if (!done) throw CommandError(std::string("the tray icon's ") + what + " cannot be set");
}

}  // namespace

void add_tray_commands(CommandTable::State& state) {
  // An unknown id answers null, not an error. try_emplace creates the kept state only once, so
  // asking again does not reset it, though each call adds a new resource id for the same tray.
  state.add("tray.get_by_id", [](Call& call) -> json::Value {
    const std::string id = call.args.string("id");
    if (!trays(call).exists(id)) return nullptr;
    call.state.trays.try_emplace(id);
    return call.state.add_resource(call.caller, TrayRef{id});
  });
  // The kept state is dropped only when the service reports the removal.
  state.add("tray.remove_by_id", [](Call& call) -> json::Value {
    const std::string id = call.args.string("id");
    if (!trays(call).exists(id)) return false;
    const bool removed = trays(call).remove(id);
    if (removed) call.state.trays.erase(id);
    return removed;
  });
  state.add("tray.set_icon", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    std::shared_ptr<Image> icon;
    if (const auto rid = call.args.optional_rid("icon")) {
      icon = call.state.resource<std::shared_ptr<Image>>(call.caller, *rid, "an image");
    }
    require(trays(call).set_icon(id, icon), "icon");
    return nullptr;
  });
  state.add("tray.set_menu", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    std::shared_ptr<MenuItem> menu;
    if (const auto rid = call.args.optional_rid("menu")) {
      // Only a top-level menu is accepted; a missing or null `menu` clears it.
      menu = call.state.resource<std::shared_ptr<MenuItem>>(call.caller, *rid, "a menu");
      if (menu->kind != MenuKind::menu) throw CommandError("only a menu can be the tray's menu");
    }
    require(trays(call).set_menu(id, menu), "menu");
    return nullptr;
  });
  state.add("tray.set_tooltip", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    // Kept only: see TrayState; the platform's tray may have no tooltip.
    call.state.trays[id].tooltip = call.args.optional_string("tooltip");
    return nullptr;
  });
  state.add("tray.set_title", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    const auto title = call.args.optional_string("title");
    // The title is kept only after the service accepts it, so the kept state follows what was
    // applied.
    require(trays(call).set_title(id, title), "title");
    call.state.trays[id].title = title;
    return nullptr;
  });
  state.add("tray.set_visible", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    const bool visible = call.args.boolean("visible");
    require(trays(call).set_visible(id, visible), "visibility");
    call.state.trays[id].visible = visible;
    return nullptr;
  });
  // The path is normalised and a trailing slash dropped, keeping "/" itself; it must then equal
  // the cache directory or start with it plus "/". With a cache of /c/app, /c/app/icons passes but
  // /c/apple does not. With no resolvable cache every path throws; no `path` at all passes
  // nullopt.
  state.add("tray.set_temp_dir_path", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    // The host writes icon files into this directory, so a page may only
    // choose one inside the application's cache directory.
    std::optional<std::string> dir;
    if (call.args.has("path")) {
      const auto cache = call.state.services.directories != nullptr
                             ? resolve_directory(*call.state.services.directories, "app_cache")
                             : std::nullopt;
      std::string inside = path_text::normalize(call.args.path("path"));
      if (inside.size() > 1 && inside.back() == '/') inside.pop_back();
      if (!cache || !path_text::is_absolute(inside) || !(inside == *cache || inside.starts_with(*cache + "/"))) {
        throw CommandError("the temporary directory must be inside " + cache.value_or("the application's cache directory"));
      }
      dir = inside;
    }
    require(trays(call).set_temp_dir(id, dir), "temporary directory");
    call.state.trays[id].temp_dir = dir;
    return nullptr;
  });
  state.add("tray.set_show_menu_on_left_click", [](Call& call) -> json::Value {
    const std::string id = tray_id(call);
    // Kept only: see TrayState; the platform's tray decides what a click does.
    call.state.trays[id].show_menu_on_left_click = call.args.boolean("value");
    return nullptr;
  });
}

}  // namespace qm::bridge
