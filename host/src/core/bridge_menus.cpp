// Menu commands. The menu model lives here; the backend only realises
// installed menus and pop-ups from it (MenuShell) and reports clicks back
// (CommandTable::menu_item_activated).
#include <algorithm>
#include <array>
#include <cctype>

#include "core/bridge_internal.h"

namespace qm::bridge {
namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach std::tolower as
// negative values; this makes key and modifier names case-insensitive.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lowercase aliases mapped to the key name kept in an Accelerator; several aliases can give one
// key, so "return" and "enter" both yield "Enter". key_name scans it linearly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kNamedKeys = {{
    {"enter", "Enter"}, {"return", "Enter"}, {"escape", "Escape"}, {"esc", "Escape"}, {"space", "Space"},
    {"tab", "Tab"}, {"backspace", "Backspace"}, {"delete", "Delete"}, {"insert", "Insert"}, {"home", "Home"},
    {"end", "End"}, {"pageup", "PageUp"}, {"pagedown", "PageDown"}, {"up", "Up"}, {"down", "Down"},
    {"left", "Left"}, {"right", "Right"}, {"plus", "Plus"}, {"minus", "Minus"}, {"comma", "Comma"},
    {"period", "Period"},
}};

// Turns the last token of an accelerator into a key name, or nullopt. A single letter or digit is
// upper-cased ("z" gives "Z", "5" stays "5"); otherwise the lowercased token is tried as a
// function key, then against the alias table, so "Esc" becomes "esc" and yields "Escape".
std::optional<std::string> key_name(std::string_view token) {
  if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(token[0]))));
  }
  const std::string name = lower(token);
  // Function keys are "f" plus one or two digits, which also keeps std::stoi from throwing. "f12"
  // gives "F12"; "f0" fails the range check; "f05" is refused by the leading-zero test even though
  // stoi reads 5; "f25" is out of range. A refused name falls through to the alias table.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24 && name[1] != '0') return "F" + std::to_string(n);
  }
  for (const auto& [alias, key] : kNamedKeys) {
    if (alias == name) return std::string(key);
  }
  return std::nullopt;
}

// Names accepted in the `item` argument of a predefined item.
constexpr std::array<std::pair<std::string_view, PredefinedItem>, 7> kPredefined = {{
    {"separator", PredefinedItem::separator}, {"undo", PredefinedItem::undo}, {"redo", PredefinedItem::redo},
    {"cut", PredefinedItem::cut}, {"copy", PredefinedItem::copy}, {"paste", PredefinedItem::paste},
    {"select_all", PredefinedItem::select_all},
}};

// Default label of a predefined item; a separator gets empty text. make_item applies it before
// reading `text`, so an explicit text replaces it. The trailing return covers a value outside the
// listed cases.
std::string_view predefined_text(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::separator: return "";
    case PredefinedItem::undo: return "Undo";
    case PredefinedItem::redo: return "Redo";
    case PredefinedItem::cut: return "Cut";
    case PredefinedItem::copy: return "Copy";
    case PredefinedItem::paste: return "Paste";
    case PredefinedItem::select_all: return "Select All";
  }
  return "";
}

// Names accepted for `kind` and reported back by menu.items; kind_name does the reverse lookup.
constexpr std::array<std::pair<std::string_view, MenuKind>, 6> kKinds = {{
    {"menu", MenuKind::menu}, {"submenu", MenuKind::submenu}, {"normal", MenuKind::normal},
    {"check", MenuKind::check}, {"icon", MenuKind::icon}, {"predefined", MenuKind::predefined},
}};

std::string_view kind_name(MenuKind kind) {
  for (const auto& [name, k] : kKinds) {
    if (k == kind) return name;
  }
  return "";
}

// Only menus and submenus have children; has_state below lists the kinds whose text and enabled
// state a page may read and change, which excludes menus and predefined items.
bool holds_items(const MenuItem& item) { return item.kind == MenuKind::menu || item.kind == MenuKind::submenu; }
bool has_state(const MenuItem& item) {
  return item.kind == MenuKind::submenu || item.kind == MenuKind::normal || item.kind == MenuKind::check ||
         item.kind == MenuKind::icon;
}

// Clickable items take accelerators, and so does every predefined item except the separator.
bool takes_accelerator(const MenuItem& item) {
  return item.kind == MenuKind::normal || item.kind == MenuKind::check || item.kind == MenuKind::icon ||
         (item.kind == MenuKind::predefined && item.predefined != PredefinedItem::separator);
}

// True when `inner` is `outer` or somewhere inside it.
bool contains(const MenuItem& outer, const MenuItem& inner) {
  // Compares addresses, not contents, and recurses through the whole subtree of `outer`;
  // insert_items uses it to refuse an insertion that would make an item its own descendant.
  if (&outer == &inner) return true;
  return std::any_of(outer.items.begin(), outer.items.end(),
                     [&](const auto& child) { return contains(*child, inner); });
}

using ItemPtr = std::shared_ptr<MenuItem>;

// The caller's own resource holding a menu item; unknown ids, ids owned by another caller, and
// images or tray references all throw CommandError.
ItemPtr& menu_resource(Call& call, std::uint32_t rid) {
  return call.state.resource<ItemPtr>(call.caller, rid, "a menu or menu item");
}

// The page's id for `item`, making one when it has none.
std::uint32_t rid_of(Call& call, const ItemPtr& item) {
  // Linear search over all resources, matched by pointer identity and owner, so an item the caller
  // already has an id for keeps it and is not registered again; std::map order means the lowest
  // matching id wins. Only when none matches is a new id added.
  for (const auto& [rid, resource] : call.state.resources) {
    const auto* held = std::get_if<ItemPtr>(&resource.value);
    if (held != nullptr && *held == item && resource.owner == call.caller) return rid;
  }
  return call.state.add_resource(call.caller, item);
}

// Asks the menu backend to realise the model again after a change; without a backend only the
// model changes.
void refresh(Call& call) {
  if (call.state.services.menus != nullptr) call.state.services.menus->refresh();
}

ItemPtr make_item(Call& call, const Args& args, MenuKind default_kind, std::uint32_t& next_id);

// A number is read as the id of an existing item of the caller, wrapped in an object so Args::rid
// does the range checking; an object is a new item description, kind defaulting to normal,
// registered at once so the page can address it later. Existing items are shared, not copied, so
// one node may appear in several menus. Any other JSON value throws.
std::vector<ItemPtr> item_list(Call& call, const json::Array& values, std::uint32_t& next_id) {
  std::vector<ItemPtr> items;
  for (const auto& value : values) {
    if (value.is_number()) {
      const json::Value wrapped = json::Object{{"rid", value}};
      items.push_back(menu_resource(call, Args(wrapped).rid("rid")));
    } else if (value.is_object()) {
      items.push_back(make_item(call, Args(value), MenuKind::normal, next_id));
      call.state.add_resource(call.caller, items.back());
    } else {
      throw CommandError("`items` must hold resource ids or item descriptions");
    }
  }
  return items;
}

// Every item is checked before any is inserted, so a refused call leaves the menu as it was. The
// position may equal the size to append: with 3 children, 3 appends and 4 throws.
void insert_items(MenuItem& menu, std::vector<ItemPtr> items, std::size_t position) {
  if (!holds_items(menu)) throw CommandError("only menus and submenus hold items");
  for (const auto& item : items) {
    if (item->kind == MenuKind::menu) throw CommandError("a menu cannot be an item; use a submenu");
    if (contains(*item, menu)) throw CommandError("a submenu cannot hold itself");
  }
  if (position > menu.items.size()) throw CommandError("`position` is past the end of the menu");
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
}

// Steps run in a set order: kind first, since every later check depends on it; the predefined
// default text before `text`, so a given text wins; nested `items` last, where insert_items
// refuses them unless the kind is menu or submenu. The parent takes its generated id from
// `next_id` before its children, so a menu with two unnamed children gets "item-1", then "item-2"
// and "item-3". A given `id` is not checked for uniqueness here.
ItemPtr make_item(Call& call, const Args& args, MenuKind default_kind, std::uint32_t& next_id) {
  auto item = std::make_shared<MenuItem>();
  item->owner = call.caller;
  item->kind = default_kind;
  if (const auto kind = args.optional_string("kind")) {
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return k.first == *kind; });
    if (found == kKinds.end()) throw CommandError("unknown menu item kind `" + *kind + "`");
    item->kind = found->second;
  }
  if (auto id = args.optional_string("id")) {
    item->id = std::move(*id);
  } else {
    item->id = "item-" + std::to_string(next_id++);
  }
  // A predefined item without an `item` argument becomes a separator.
  if (item->kind == MenuKind::predefined) {
    const std::string name = args.optional_string("item").value_or("separator");
    const auto found =
        std::find_if(kPredefined.begin(), kPredefined.end(), [&](const auto& p) { return p.first == name; });
    if (found == kPredefined.end()) throw CommandError("unknown predefined item `" + name + "`");
    item->predefined = found->second;
    item->text = std::string(predefined_text(item->predefined));
  }
  if (const auto text = args.optional_string("text")) item->text = *text;
  if (const auto enabled = args.optional_boolean("enabled")) {
    if (!has_state(*item)) throw CommandError("this kind of item has no enabled state");
    item->enabled = *enabled;
  }
  if (const auto checked = args.optional_boolean("checked")) {
    if (item->kind != MenuKind::check) throw CommandError("only check items have a checked state");
    item->checked = *checked;
  }
  if (const auto accelerator = args.optional_string("accelerator")) {
    if (!takes_accelerator(*item)) throw CommandError("this kind of item takes no accelerator");
    // parse_accelerator answers nullopt for an unknown modifier or key, which turns into the error
    // below.
    item->accelerator = parse_accelerator(*accelerator);
    if (!item->accelerator) throw CommandError("`accelerator` is not a key combination: " + *accelerator);
  }
  if (const auto icon = args.optional_rid("icon")) {
    if (item->kind != MenuKind::icon) throw CommandError("only icon items have an icon");
    // The image must be a resource of the same caller; an id of another type throws.
    item->icon = call.state.resource<std::shared_ptr<Image>>(call.caller, *icon, "an image");
  }
  if (args.has("items")) insert_items(*item, item_list(call, args.array("items"), next_id), 0);
  return item;
}

// Registers the finished item as a new resource and answers its rid and id; nested children were
// already registered by item_list.
json::Value created(Call& call, const ItemPtr& item) {
  return json::Object{{"rid", call.state.add_resource(call.caller, item)}, {"id", item->id}};
}

// Shared by the text and enabled getters and setters; only submenu, normal, check and icon items
// pass.
ItemPtr stateful_item(Call& call) {
  ItemPtr item = menu_resource(call, call.args.rid("rid"));
  if (!has_state(*item)) throw CommandError("this kind of item has no text or state");
  return item;
}

}  // namespace

// Splits on every '+': "Ctrl+Shift+Z" gives Ctrl, Shift, Z. Every token but the last must be a
// modifier and the last is the key. Empty tokens fail, so "Ctrl++" yields Ctrl and two empty
// tokens and is refused; the plus key is written "Plus". A repeated modifier is accepted.
std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string name = lower(tokens[i]);
    // "cmdorctrl" and "commandorcontrol" set ctrl while "cmd" and "command" set super; no platform
    // is consulted.
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol") {
      accelerator.ctrl = true;
    } else if (name == "shift") {
      accelerator.shift = true;
    } else if (name == "alt" || name == "option") {
      accelerator.alt = true;
    } else if (name == "super" || name == "meta" || name == "cmd" || name == "command") {
      accelerator.super = true;
    } else {
      return std::nullopt;
    }
  }
  // The split loop pushes at least one token, so back() is valid even for empty text, which then
  // fails in key_name.
  auto key = key_name(tokens.back());
  if (!key) return std::nullopt;
  accelerator.key = std::move(*key);
  return accelerator;
}

void add_menu_commands(CommandTable::State& state) {
  // The generated-id counter lives in the shared state, so ids made by different calls do not
  // repeat.
  state.add("menu.new", [](Call& call) -> json::Value {
    return created(call, make_item(call, call.args, MenuKind::menu, call.state.next_item_id));
  });
  state.add("menu.default", [](Call& call) -> json::Value {
    // An Edit menu whose items act on the page's content; nothing in it
    // touches the window itself.
    const json::Value description = json::Object{
        {"kind", "menu"},
        {"items", json::Array{json::Object{
                      {"kind", "submenu"},
                      {"text", "Edit"},
                      {"items", json::Array{
                                    json::Object{{"kind", "predefined"}, {"item", "undo"}, {"accelerator", "Ctrl+Z"}},
                                    json::Object{{"kind", "predefined"}, {"item", "redo"}, {"accelerator", "Ctrl+Shift+Z"}},
                                    json::Object{{"kind", "predefined"}, {"item", "separator"}},
                                    json::Object{{"kind", "predefined"}, {"item", "cut"}, {"accelerator", "Ctrl+X"}},
                                    json::Object{{"kind", "predefined"}, {"item", "copy"}, {"accelerator", "Ctrl+C"}},
                                    json::Object{{"kind", "predefined"}, {"item", "paste"}, {"accelerator", "Ctrl+V"}},
                                    json::Object{{"kind", "predefined"}, {"item", "select_all"}, {"accelerator", "Ctrl+A"}},
                                }}}}}};
    // The built-in description goes through the same make_item path as menu.new, so the submenu
    // and each entry are registered as resources and get generated ids.
    return created(call, make_item(call, Args(description), MenuKind::menu, call.state.next_item_id));
  });

  // Shared by append, prepend and insert; no position means the end. refresh runs only after
  // insert_items succeeds.
  const auto add_at = [](Call& call, std::optional<std::size_t> position) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    auto items = item_list(call, call.args.array("items"), call.state.next_item_id);
    insert_items(*menu, std::move(items), position.value_or(menu->items.size()));
    refresh(call);
    return nullptr;
  };
  state.add("menu.append", [add_at](Call& call) { return add_at(call, std::nullopt); });
  state.add("menu.prepend", [add_at](Call& call) { return add_at(call, 0); });
  state.add("menu.insert", [add_at](Call& call) {
    // The argument check bounds the position to 0 through 2^20; insert_items then refuses anything
    // past the current end.
    return add_at(call, static_cast<std::size_t>(call.args.integer("position", 0, 1 << 20)));
  });
  // Removes only the first occurrence, matched by pointer identity, and answers whether one was
  // found; the removed item keeps its resource id.
  state.add("menu.remove", [](Call& call) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    ItemPtr item = menu_resource(call, call.args.rid("item"));
    const auto found = std::find(menu->items.begin(), menu->items.end(), item);
    if (found == menu->items.end()) return false;
    menu->items.erase(found);
    refresh(call);
    return true;
  });
  // An out-of-range position answers null. Otherwise the removed item's rid comes back through
  // rid_of so the page can still address it: removing position 0 of [a, b] leaves [b] and answers
  // a's id.
  state.add("menu.remove_at", [](Call& call) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    const auto position = static_cast<std::size_t>(call.args.integer("position", 0, 1 << 20));
    if (position >= menu->items.size()) return nullptr;
    ItemPtr removed = menu->items[position];
    menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(position));
    refresh(call);
    return rid_of(call, removed);
  });
  // Each child answers as rid, id and kind; children the caller has no id for get one here through
  // rid_of.
  state.add("menu.items", [](Call& call) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    if (!holds_items(*menu)) throw CommandError("only menus and submenus hold items");
    json::Array items;
    for (const auto& item : menu->items) {
      items.emplace_back(json::Object{{"rid", rid_of(call, item)}, {"id", item->id}, {"kind", kind_name(item->kind)}});
    }
    return items;
  });
  state.add("menu.text", [](Call& call) -> json::Value { return stateful_item(call)->text; });
  state.add("menu.set_text", [](Call& call) -> json::Value {
    ItemPtr item = stateful_item(call);
    item->text = call.args.string("text");
    refresh(call);
    return nullptr;
  });
  state.add("menu.is_enabled", [](Call& call) -> json::Value { return stateful_item(call)->enabled; });
  state.add("menu.set_enabled", [](Call& call) -> json::Value {
    ItemPtr item = stateful_item(call);
    item->enabled = call.args.boolean("enabled");
    refresh(call);
    return nullptr;
  });
  // Shared by is_checked and set_checked; only check items pass.
  const auto check_item = [](Call& call) {
    ItemPtr item = menu_resource(call, call.args.rid("rid"));
    if (item->kind != MenuKind::check) throw CommandError("only check items have a checked state");
    return item;
  };
  state.add("menu.is_checked", [check_item](Call& call) -> json::Value { return check_item(call)->checked; });
  state.add("menu.set_checked", [check_item](Call& call) -> json::Value {
    ItemPtr item = check_item(call);
    item->checked = call.args.boolean("checked");
    refresh(call);
    return nullptr;
  });
  // A missing or null `accelerator` clears the current one; a given one must parse or the call
  // throws without changing the item.
  state.add("menu.set_accelerator", [](Call& call) -> json::Value {
    ItemPtr item = menu_resource(call, call.args.rid("rid"));
    if (!takes_accelerator(*item)) throw CommandError("this kind of item takes no accelerator");
    std::optional<Accelerator> accelerator;
    if (const auto text = call.args.optional_string("accelerator")) {
      accelerator = parse_accelerator(*text);
      if (!accelerator) throw CommandError("`accelerator` is not a key combination: " + *text);
    }
    item->accelerator = accelerator;
    refresh(call);
    return nullptr;
  });
  // A missing or null `icon` clears the icon.
  state.add("menu.set_icon", [](Call& call) -> json::Value {
    ItemPtr item = menu_resource(call, call.args.rid("rid"));
    if (item->kind != MenuKind::icon) throw CommandError("only icon items have an icon");
    std::shared_ptr<Image> icon;
    if (const auto rid = call.args.optional_rid("icon")) {
      icon = call.state.resource<std::shared_ptr<Image>>(call.caller, *rid, "an image");
    }
    item->icon = icon;
    refresh(call);
    return nullptr;
  });
  // `at` is an object with x and y, each limited to plus or minus 2^20 before the cast to int;
  // without it the backend gets nullopt. No backend, or a false answer from it, becomes an error.
  state.add("menu.popup", [](Call& call) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    if (!holds_items(*menu)) throw CommandError("only menus and submenus pop up");
    std::optional<std::pair<int, int>> at;
    if (call.args.has("at")) {
      const Args point(call.args.value("at"));
      at = {static_cast<int>(point.integer("x", -(1 << 20), 1 << 20)),
            static_cast<int>(point.integer("y", -(1 << 20), 1 << 20))};
    }
    if (call.state.services.menus == nullptr || !call.state.services.menus->popup(menu, call.caller, at)) {
      throw CommandError("the menu cannot be shown");
    }
    return nullptr;
  });
  // The application slot passes an empty window name. For the window slot the default is the
  // window of the webview labelled like the caller, else the caller's name, and the chosen name
  // must match a window label in the webview list, so with no webview service every window install
  // throws.
  const auto install = [](Call& call, MenuSlot slot) -> json::Value {
    ItemPtr menu = menu_resource(call, call.args.rid("rid"));
    if (menu->kind != MenuKind::menu) throw CommandError("only a menu can be installed");
    std::string window;
    if (slot == MenuSlot::window) {
      // The caller's own window unless it names another it has.
      const auto views = call.state.services.webviews != nullptr ? call.state.services.webviews->list()
                                                                 : std::vector<WebViewInfo>{};
      const auto own = std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.label == call.caller; });
      window = call.args.optional_string("window").value_or(own != views.end() ? own->window_label : call.caller);
      const bool known =
          std::any_of(views.begin(), views.end(), [&](const auto& v) { return v.window_label == window; });
      if (!known) throw CommandError("no window `" + window + "`");
    }
    if (call.state.services.menus == nullptr || !call.state.services.menus->install(slot, window, menu)) {
      throw CommandError("the menu cannot be installed");
    }
    return nullptr;
  };
  state.add("menu.set_as_app_menu", [install](Call& call) { return install(call, MenuSlot::application); });
  state.add("menu.set_as_window_menu", [install](Call& call) { return install(call, MenuSlot::window); });
}

}  // namespace qm::bridge
