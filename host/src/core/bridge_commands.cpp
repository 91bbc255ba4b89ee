/*
 * Implements the bridge command table: argument readers that turn a JSON object into typed values
 * or throw CommandError, the shared State holding handlers, listeners and resources, and the
 * event, web-view and resource commands. The constructor has the path, event, web-view, image,
 * resource, menu and tray groups register their handlers into State. dispatch looks up a handler,
 * wraps caller, arguments and State in a Call, and turns a thrown CommandError into a failed
 * Answer. Listeners and resources are numbered by counters and tagged with the label of the page
 * that made them; page_gone and the ownership checks use that label.
 */
#include "core/bridge_commands.h"

#include <cmath>
#include <limits>

#include "core/bridge_internal.h"

namespace qm::bridge {

// ---- arguments ----

Args::Args(const json::Value& value) : args_(value) {
  // A null argument value is accepted. Anything else that is not an object is refused before any
  // handler runs.
  if (!value.is_null() && !value.is_object()) throw CommandError("arguments must be an object");
}

const json::Value* Args::get(const char* key) const { return args_.find(key); }

// A key that is present but null counts as absent, so every optional_* reader returns nullopt for
// null.
bool Args::has(const char* key) const {
  const auto* v = get(key);
  return v != nullptr && !v->is_null();
}

std::string Args::string(const char* key) const {
  const auto* v = get(key);
  if (v == nullptr || !v->is_string()) throw CommandError(std::string("`") + key + "` must be a string");
  return v->as_string();
}

std::optional<std::string> Args::optional_string(const char* key) const {
  if (!has(key)) return std::nullopt;
  return string(key);
}

bool Args::boolean(const char* key) const {
  const auto* v = get(key);
  if (v == nullptr || !v->is_bool()) throw CommandError(std::string("`") + key + "` must be true or false");
  return v->as_bool();
}

std::optional<bool> Args::optional_boolean(const char* key) const {
  if (!has(key)) return std::nullopt;
  return boolean(key);
}

std::int64_t Args::integer(const char* key, std::int64_t min, std::int64_t max) const {
  const auto* v = get(key);
  // Accepts only numbers with no fractional part within [min, max]. For example, 3.0 passes as 3,
  // while 3.5 or a value above max is refused with the range in the message.
  if (v == nullptr || !v->is_number() || std::trunc(v->as_number()) != v->as_number() ||
      v->as_number() < static_cast<double>(min) || v->as_number() > static_cast<double>(max)) {
    throw CommandError(std::string("`") + key + "` must be a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max));
  }
  return static_cast<std::int64_t>(v->as_number());
}

std::optional<std::int64_t> Args::optional_integer(const char* key, std::int64_t min, std::int64_t max) const {
  if (!has(key)) return std::nullopt;
  return integer(key, min, max);
}

std::uint32_t Args::rid(const char* key) const {
  // Resource ids are 1 to the uint32 maximum, so 0 and negative ids are refused as arguments.
  return static_cast<std::uint32_t>(integer(key, 1, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::uint32_t> Args::optional_rid(const char* key) const {
  if (!has(key)) return std::nullopt;
  return rid(key);
}

const json::Array& Args::array(const char* key) const {
  const auto* v = get(key);
  if (v == nullptr || !v->is_array()) throw CommandError(std::string("`") + key + "` must be an array");
  return v->as_array();
}

const json::Value& Args::value(const char* key) const {
  // A missing key yields a reference to this one static null, so callers can pass the result on
  // without checking for nullptr.
  static const json::Value null;
  const auto* v = get(key);
  return v != nullptr ? *v : null;
}

std::string Args::path(const char* key) const {
  std::string text = string(key);
  // Text holding an embedded NUL character is refused; any other text is returned unchanged.
  if (text.find('\0') != std::string::npos) throw CommandError(std::string("`") + key + "` holds a NUL character");
  return text;
}

json::Value size_json(std::uint32_t width, std::uint32_t height) {
  return json::Object{{"width", width}, {"height", height}};
}

// ---- table ----

std::uint32_t CommandTable::State::add_resource(const std::string& owner, ResourceValue value) {
  // Post-increment: this call takes the current counter and the next call gets one more. The owner
  // label ties the resource to the page that made it.
  const std::uint32_t rid = next_rid++;
  resources.emplace(rid, Resource{owner, std::move(value)});
  return rid;
}

void CommandTable::State::emit(std::string_view event, const json::Value& payload,
                               const std::optional<std::string>& target) {
  // Without an event service, events are dropped without any error.
  if (services.events == nullptr) return;
  // Collected first: a page's listener may be removed while delivering.
  std::vector<std::pair<std::string, json::Value>> messages;
  for (const auto& [id, listener] : listeners) {
    // With a target, only listeners registered by that web view receive the event; without one,
    // every listener for the event in any view does.
    if (listener.event != event || (target && listener.target != *target)) continue;
    messages.emplace_back(listener.target,
                          json::Object{{"event", std::string(event)}, {"id", id}, {"payload", payload}});
  }
  for (const auto& [to, message] : messages) services.events->deliver(to, message);
}

CommandTable::CommandTable(Services services) : state_(std::make_unique<State>()) {
  // Services is stored before the add_* calls because add_webview_commands reads services.webviews
  // to decide whether to register anything.
  state_->services = services;
  add_path_commands(*state_);
  add_event_commands(*state_);
  add_webview_commands(*state_);
  add_image_commands(*state_);
  add_resource_commands(*state_);
  add_menu_commands(*state_);
  add_tray_commands(*state_);
}

CommandTable::~CommandTable() = default;

bool CommandTable::handles(std::string_view command) const { return state_->handlers.contains(command); }

std::vector<std::string> CommandTable::commands() const {
  std::vector<std::string> names;
  for (const auto& [name, handler] : state_->handlers) names.push_back(name);
  return names;
}

Answer CommandTable::dispatch(const std::string& caller, std::string_view command, const json::Value& args) {
  const auto found = state_->handlers.find(command);
  // An unknown command becomes a failed Answer, not an exception.
  if (found == state_->handlers.end()) return {false, {}, "unknown host command: " + std::string(command)};
  try {
    // Args is built inside the try, so arguments that are not an object also become a failed
    // Answer. The error text is prefixed with the command, e.g. "image.size: `rid` must be a whole
    // number from 1 to 4294967295".
    const Args parsed(args);
    Call call{caller, parsed, *state_};
    return {true, found->second(call), {}};
  } catch (const CommandError& error) {
    return {false, {}, std::string(command) + ": " + error.what()};
  }
}

void CommandTable::page_gone(const std::string& label) {
  // Both maps are swept in full, matching on the listener's target and the resource's owner.
  std::erase_if(state_->listeners, [&](const auto& entry) { return entry.second.target == label; });
  std::erase_if(state_->resources, [&](const auto& entry) { return entry.second.owner == label; });
}

void CommandTable::emit(std::string_view event, const json::Value& payload, const std::optional<std::string>& target) {
  state_->emit(event, payload, target);
}

void CommandTable::menu_item_activated(const MenuItem& item, std::optional<bool> checked) {
  // The model is the page's; the realised item only reports the new state.
  if (checked && item.kind == MenuKind::check) const_cast<MenuItem&>(item).checked = *checked;
  json::Object payload{{"id", item.id}};
  if (item.kind == MenuKind::check) payload.emplace_back("checked", item.checked);
  // Sent only to the web view that made the item. The payload carries checked only for check
  // items, e.g. {id: "save"} or {id: "wrap", checked: true}.
  state_->emit(kMenuClickEvent, json::Value(std::move(payload)), item.owner);
}

const TrayState* CommandTable::tray_state(const std::string& id) const {
  const auto found = state_->trays.find(id);
  // nullptr for an id that has no stored tray state.
  return found == state_->trays.end() ? nullptr : &found->second;
}

// ---- events ----

bool is_valid_event_name(std::string_view name) {
  // For example, "app:ready" and "a/b-c_1" pass, while "a.b" and "a b" fail on the dot and the
  // space.
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

namespace {

std::string event_name(const Args& args) {
  std::string name = args.string("event");
  if (!is_valid_event_name(name)) {
    throw CommandError("event names may hold only letters, digits, '-', '/', ':' and '_'");
  }
  return name;
}

std::string label_argument(const Args& args, const char* key) {
  std::string label = args.string(key);
  if (label.empty()) throw CommandError(std::string("`") + key + "` must not be empty");
  return label;
}

}  // namespace

void add_event_commands(CommandTable::State& state) {
  state.add("event.listen", [](Call& call) -> json::Value {
    const std::string event = event_name(call.args);
    // Listener ids come from their own counter, not the resource counter. The listener is recorded
    // for the calling view, which is where its events are delivered.
    const std::uint32_t id = call.state.next_listener++;
    call.state.listeners.emplace(id, Listener{call.caller, event});
    return id;
  });
  state.add("event.unlisten", [](Call& call) -> json::Value {
    const std::string event = event_name(call.args);
    const auto id = static_cast<std::uint32_t>(call.args.integer("id", 1, std::numeric_limits<std::uint32_t>::max()));
    // Only the page's own listener; an unknown id is already gone.
    const auto found = call.state.listeners.find(id);
    // The id must belong to the caller and the event must match. An id paired with another page or
    // another event name is left in place without an error.
    if (found != call.state.listeners.end() && found->second.target == call.caller && found->second.event == event) {
      call.state.listeners.erase(found);
    }
    return nullptr;
  });
  state.add("event.emit", [](Call& call) -> json::Value {
    // Broadcast to every view's listeners for the event; a missing payload is sent as null.
    call.state.emit(event_name(call.args), call.args.value("payload"), std::nullopt);
    return nullptr;
  });
  state.add("event.emit_to", [](Call& call) -> json::Value {
    // An empty target is refused. A target that has no listeners simply receives nothing.
    const std::string target = label_argument(call.args, "target");
    call.state.emit(event_name(call.args), call.args.value("payload"), target);
    return nullptr;
  });
}

// ---- web views ----

namespace {

std::string view_label(Call& call) {
  // Defaults to the caller's own view. A named label must appear in the current list of views,
  // else the command fails.
  std::string label = call.args.optional_string("label").value_or(call.caller);
  for (const auto& view : call.state.services.webviews->list()) {
    if (view.label == label) return label;
  }
  throw CommandError("no web view `" + label + "`");
}

Bounds view_bounds(Call& call) {
  const std::string label = view_label(call);
  const auto bounds = call.state.services.webviews->bounds(label);
  // A view that exists but reports no bounds yet is an error, not a zero size.
  if (!bounds) throw CommandError("the web view `" + label + "` has no size yet");
  return *bounds;
}

}  // namespace

void add_webview_commands(CommandTable::State& state) {
  // Without a web-view service none of these commands is registered, so dispatch answers them as
  // unknown. That is why the helpers above can dereference webviews without a check.
  if (state.services.webviews == nullptr) return;
  state.add("webview.list", [](Call& call) -> json::Value {
    json::Array views;
    for (const auto& view : call.state.services.webviews->list()) {
      views.emplace_back(json::Object{{"label", view.label}, {"window_label", view.window_label}});
    }
    return views;
  });
  state.add("webview.position", [](Call& call) -> json::Value {
    const Bounds b = view_bounds(call);
    return json::Object{{"x", b.x}, {"y", b.y}};
  });
  state.add("webview.size", [](Call& call) -> json::Value {
    const Bounds b = view_bounds(call);
    return json::Object{{"width", b.width}, {"height", b.height}};
  });
  state.add("webview.toggle_devtools", [](Call& call) -> json::Value {
    const std::string label = view_label(call);
    const auto open = call.state.services.webviews->toggle_devtools(label);
    if (!open) throw CommandError("the web view `" + label + "` has no developer tools");
    // The new state: true when the tools are now open.
    return *open;
  });
}

// ---- resources ----

void add_resource_commands(CommandTable::State& state) {
  state.add("resources.close", [](Call& call) -> json::Value {
    const std::uint32_t rid = call.args.rid("rid");
    const auto found = call.state.resources.find(rid);
    // An id owned by another page is reported with the same message as an id that does not exist.
    if (found == call.state.resources.end() || found->second.owner != call.caller) {
      throw CommandError("unknown resource id " + std::to_string(rid));
    }
    // Whatever still uses the object (an installed menu, the tray) keeps it.
    call.state.resources.erase(found);
    return nullptr;
  });
}

}  // namespace qm::bridge
