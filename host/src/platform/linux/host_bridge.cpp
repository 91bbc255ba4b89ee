/*
 * Connects pages in the main web view to the host. Two scripts run at document start in the top
 * frame of permitted pages. The page API sends requests as DOM events to the relay script in the
 * isolated world kWorld, and the relay posts them to the message handler kHandler. on_message
 * checks the view's current address against the access policy before answering. It then tries, in
 * turn, the application's own command groups, the connectivity probe, the core's command table
 * through BridgeServices, and the window and application queries of answer_query. Each answer
 * settles the relay's promise, and the relay passes it back as a reply event keyed by the request
 * id.
 */
#include "platform/linux/host_bridge.h"

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/bridge.h"
#include "core/connectivity_probe.h"
#include "core/threads.h"
#include "platform/linux/bridge_services.h"

namespace qm::linux_host {
namespace {

// The isolated world that holds the relay script and the only world where the message handler is
// registered; BridgeServices gets the same name for the events it sends.
constexpr const char* kWorld = "quillmere-host-bridge";
// Must match the name the relay script reads from window.webkit.messageHandlers and the signal
// detail connected in install_host_bridge.
constexpr const char* kHandler = "quillmereHost";

// Runs in the isolated world of the top frame: relays requests from the
// page's document events to the message handler and the replies back.
constexpr const char* kRelayScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.quillmereHost;
  document.addEventListener('quillmere-host-request', (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch { return; }
    if (!request || typeof request.id !== 'number' || typeof request.command !== 'string') return;
    const reply = (body) => document.dispatchEvent(new CustomEvent('quillmere-host-reply',
      { detail: JSON.stringify(Object.assign({ id: request.id }, body)) }));
    handler.postMessage({ command: request.command, args: JSON.stringify(request.args ?? null) })
      .then((value) => reply({ ok: true, value }),
            (error) => reply({ ok: false, error: String(error && error.message || error) }));
  });
})();)JS";

// Runs in the page's own world of the top frame: the page-facing API.
constexpr const char* kPageScript = R"JS((() => {
  if (window.__QUILLMERE_HOST__) return;
  let next = 0;
  const pending = new Map();
  document.addEventListener('quillmere-host-reply', (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch { return; }
    const entry = reply && pending.get(reply.id);
    if (!entry) return;
    pending.delete(reply.id);
    if (reply.ok) entry.resolve(reply.value); else entry.reject(new Error(reply.error));
  });
  // Binary arguments (typed arrays, ArrayBuffers) travel as arrays of bytes.
  const bytes = (key, value) => value instanceof ArrayBuffer ? Array.from(new Uint8Array(value))
    : ArrayBuffer.isView(value) ? Array.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength))
    : value;
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = ++next;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent('quillmere-host-request',
      { detail: JSON.stringify({ id, command, args }, bytes) }));
  });
  // Host events arrive as {event, id, payload} for the listener `id`.
  const listeners = new Map();
  document.addEventListener('quillmere-host-event', (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    const handler = message && listeners.get(message.id);
    if (!handler) return;
    try { handler({ event: message.event, id: message.id, payload: message.payload }); }
    catch (error) { console.error('[HostBridge]', error); }
  });
  Object.defineProperty(window, '__QUILLMERE_HOST__', { value: Object.freeze({
    invoke,
    // Resolves to a function that removes the listener again.
    async listen(event, handler) {
      if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
      const id = await invoke('event.listen', { event });
      listeners.set(id, handler);
      return async () => {
        if (listeners.delete(id)) await invoke('event.unlisten', { event, id });
      };
    },
    emit: (event, payload) => invoke('event.emit', { event, payload }),
    emitTo: (target, event, payload) => invoke('event.emit_to', { target, event, payload }),
  }) });
})();)JS";

// State handed to on_message on every call: the window whose view address is checked and queried,
// the policy that address must satisfy, and the services behind the command table. Created once in
// install_host_bridge and never freed.
struct Bridge {
  MainWindow* window;
  bridge::AccessPolicy policy;
  BridgeServices* groups;  // the command groups answered by the core's table
};

// Groups registered with add_own_commands, asked in order of registration before any other
// handling; the first that returns true answers the call. Allocated once and never deleted, so the
// list is not destroyed at exit.
std::vector<OwnCommands>& own_commands() {
  static auto* groups = new std::vector<OwnCommands>;  // lives as long as the process
  return *groups;
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

// Both helpers take ints, so the text needs no escaping; json_point(3, 4) gives {"x":3,"y":4}.
std::string json_point(int x, int y) {
  return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

std::string json_size(int width, int height) {
  return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

// A monitor in physical pixels, or "null" for none: GDK's logical geometry times the monitor's
// scale, so a 1920x1080 area at scale 2 is reported as 3840x2160. The name is the model string, or
// null when GDK has none.
std::string json_monitor(GdkMonitor* monitor) {
  if (monitor == nullptr) return "null";
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return "{\"name\":" + (model ? bridge::json_string(model) : std::string("null")) +
         ",\"position\":" + json_point(area.x * scale, area.y * scale) +
         ",\"size\":" + json_size(area.width * scale, area.height * scale) +
         ",\"work_area\":{\"position\":" + json_point(work.x * scale, work.y * scale) +
         ",\"size\":" + json_size(work.width * scale, work.height * scale) + "}" +
         ",\"scale_factor\":" + std::to_string(scale) + "}";
}

// False when the window has no GdkWindow yet, so every state reads as unset on an unrealized
// window.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface != nullptr && (gdk_window_get_state(surface) & state) != 0;
}

// The answer of an application or window query as JSON text; nullopt when
// the command is not one of them. Sizes and positions are physical pixels.
std::optional<std::string> answer_query(MainWindow& main, const std::string& command, JSCValue* args) {
  // Each branch below ends the function; a command none of them matches falls through to nullopt,
  // which on_message sends as a null value.
  GtkWindow* window = main.gtk_window();
  GtkWidget* widget = GTK_WIDGET(window);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* surface = gtk_widget_get_window(widget);
  // The widget's scale turns logical values into physical pixels: an 800x600 window at scale 2 is
  // answered as {"width":1600,"height":1200}.
  const int scale = gtk_widget_get_scale_factor(widget);

  if (command == "app.name") return bridge::json_string(config::kProductName);
  if (command == "app.version") return bridge::json_string(config::kVersion);
  if (command == "app.identifier") return bridge::json_string(config::kIdentifier);
  // The WebKitGTK library's run-time version, joined from its three parts.
  if (command == "app.shell_version") {
    return bridge::json_string("WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                               std::to_string(webkit_get_minor_version()) + "." +
                               std::to_string(webkit_get_micro_version()));
  }
  if (command == "app.bundle_type") return "null";  // a plain executable, not an installed package
  if (command == "app.supports_multiple_windows") return "false";

  if (command == "window.list") return "[" + bridge::json_string(config::kMainWindowLabel) + "]";
  if (command == "window.title") return bridge::json_string(gtk_window_get_title(window));
  // Dark when GTK's prefer-dark setting is on or the theme name ends in "-dark", as in
  // "Adwaita-dark"; the name string from g_object_get is owned here and freed.
  if (command == "window.theme") {
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
                 "gtk-theme-name", &theme, nullptr);
    const bool dark = prefer_dark || (theme != nullptr && g_str_has_suffix(theme, "-dark"));
    g_free(theme);
    return bridge::json_string(dark ? "dark" : "light");
  }
  if (command == "window.scale_factor") return std::to_string(scale);
  // The client area's origin on screen; stays 0,0 while the window is not realized.
  if (command == "window.inner_position") {
    int x = 0, y = 0;
    if (surface != nullptr) gdk_window_get_origin(surface, &x, &y);
    return json_point(x * scale, y * scale);
  }
  // Frame extents include the window manager's decorations; both commands share one query and take
  // the position or the size from it.
  if (command == "window.outer_position" || command == "window.outer_size") {
    GdkRectangle frame{};
    if (surface != nullptr) gdk_window_get_frame_extents(surface, &frame);
    return command == "window.outer_position" ? json_point(frame.x * scale, frame.y * scale)
                                              : json_size(frame.width * scale, frame.height * scale);
  }
  if (command == "window.inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return json_size(width * scale, height * scale);
  }
  // Read from the display's default seat and scaled like the window values.
  if (command == "window.cursor_position") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    return json_point(x * scale, y * scale);
  }
  if (command == "window.current_monitor") {
    return json_monitor(surface ? gdk_display_get_monitor_at_window(display, surface) : nullptr);
  }
  if (command == "window.primary_monitor") return json_monitor(gdk_display_get_primary_monitor(display));
  if (command == "window.available_monitors") {
    std::string list = "[";
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      if (i > 0) list += ",";
      list += json_monitor(gdk_display_get_monitor(display, i));
    }
    return list + "]";
  }
  // The point comes in physical pixels and is divided by the window's scale before GDK looks it
  // up, so x 3000 at scale 2 becomes 1500. The int cast drops any fraction. Missing or non-object
  // arguments look up the point 0,0.
  if (command == "window.monitor_from_point") {
    double x = 0, y = 0;
    if (args != nullptr && jsc_value_is_object(args)) {
      JSCValue* vx = jsc_value_object_get_property(args, "x");
      JSCValue* vy = jsc_value_object_get_property(args, "y");
      x = jsc_value_to_double(vx);
      y = jsc_value_to_double(vy);
      g_object_unref(vx);
      g_object_unref(vy);
    }
    return json_monitor(gdk_display_get_monitor_at_point(display, static_cast<int>(x) / scale,
                                                         static_cast<int>(y) / scale));
  }
  if (command == "window.is_fullscreen") return json_bool(has_state(window, GDK_WINDOW_STATE_FULLSCREEN));
  if (command == "window.is_minimized") return json_bool(has_state(window, GDK_WINDOW_STATE_ICONIFIED));
  if (command == "window.is_maximized") return json_bool(gtk_window_is_maximized(window));
  if (command == "window.is_focused") return json_bool(gtk_window_is_active(window));
  if (command == "window.is_decorated") return json_bool(gtk_window_get_decorated(window));
  // Both answers follow the resizable flag.
  if (command == "window.is_resizable" || command == "window.is_maximizable") {
    return json_bool(gtk_window_get_resizable(window));
  }
  // A constant answer; no GTK property is read.
  if (command == "window.is_minimizable") return "true";
  if (command == "window.is_closable") return json_bool(gtk_window_get_deletable(window));
  if (command == "window.is_visible") return json_bool(gtk_widget_get_visible(widget));
  if (command == "window.is_enabled") return json_bool(gtk_widget_get_sensitive(widget));
  if (command == "window.is_always_on_top") return json_bool(has_state(window, GDK_WINDOW_STATE_ABOVE));
  return std::nullopt;
}

// Empty when object is not an object or the property is not a string, which on_message treats as
// an empty command or absent arguments. The property value is unreffed, and the string is copied
// out and freed.
std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  g_object_unref(value);
  return text;
}

// Probes off the UI thread and answers from it.
void answer_online_status(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The answer comes later from another thread, so the reply and the context each get a reference
  // here. Each is released exactly once, either in the UI callback or in the failure branch below.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  const bool started = start_detached_thread("qm-online-check", [reply, context] {
    // is_online may block, so it runs on the detached thread. The JSC value and the reply are
    // touched only back on the UI thread through invoke_on_ui.
    const bool online = is_online();
    invoke_on_ui([reply, context, online] {
      JSCValue* value = jsc_value_new_boolean(context, online);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
  // No thread started, so the callback will never run: the promise is rejected at once and both
  // references are dropped here.
  if (!started) {
    webkit_script_message_reply_return_error_message(reply, "cannot start the connectivity check");
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
}

void answer_from_table(BridgeServices& groups, const std::string& command, const std::string& args_json,
                       WebKitScriptMessageReply* reply, JSCContext* context) {
  // An empty string, meaning no args property, parses as JSON null. Text that fails to parse
  // rejects the call with the command named in the message.
  const auto args = json::parse(args_json.empty() ? "null" : args_json);
  if (!args) {
    webkit_script_message_reply_return_error_message(reply, (command + ": arguments are not JSON").c_str());
    return;
  }
  // Every call is dispatched as coming from the main window's label, the only window the bridge
  // serves.
  const bridge::Answer answer = groups.table().dispatch(std::string(config::kMainWindowLabel), command, *args);
  if (!answer.ok) {
    webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
    return;
  }
  // The answer crosses into JavaScript as JSON text, rebuilt as a JSC value in the caller's
  // context.
  JSCValue* value = jsc_value_new_from_json(context, json::dump(answer.value).c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  // Every path below either answers the reply or hands it on, then returns TRUE to tell WebKit the
  // message is handled.
  auto* bridge = static_cast<Bridge*>(data);
  // The view's current address is checked on every call; a view with no address is refused.
  const char* page = webkit_web_view_get_uri(bridge->window->view());
  if (page == nullptr ||
      !bridge::allows(bridge->policy, config::kMainWindowLabel, page)) {
    webkit_script_message_reply_return_error_message(reply, std::string(bridge::kRefusedMessage).c_str());
    return TRUE;
  }
  const std::string command = string_property(message, "command");
  // Own groups run before is_known_command, so they can answer commands the core does not list.
  for (const auto& own : own_commands()) {
    if (own(command, string_property(message, "args"), reply, jsc_value_get_context(message))) return TRUE;
  }
  if (!bridge::is_known_command(command)) {
    webkit_script_message_reply_return_error_message(reply, ("unknown host command: " + command).c_str());
    return TRUE;
  }
  JSCContext* context = jsc_value_get_context(message);
  // Handled before the table so the connectivity probe never runs on the UI thread.
  if (command == "check_online_status") {
    answer_online_status(reply, context);
    return TRUE;
  }
  const std::string args_json = string_property(message, "args");
  // Known commands the table does not handle fall to answer_query, whose nullopt becomes JSON
  // null.
  if (bridge->groups->table().handles(command)) {
    answer_from_table(*bridge->groups, command, args_json, reply, context);
    return TRUE;
  }
  // Arguments become a JSC value only for answer_query, which reads monitor_from_point's x and y
  // from them.
  JSCValue* args = args_json.empty() ? nullptr : jsc_value_new_from_json(context, args_json.c_str());
  const auto answer = answer_query(*bridge->window, command, args);
  if (args != nullptr) g_object_unref(args);
  JSCValue* value = jsc_value_new_from_json(context, answer.value_or("null").c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

// Groups added after install_host_bridge still take part, because on_message reads the list on
// each call.
void add_own_commands(OwnCommands commands) { own_commands().push_back(std::move(commands)); }

// Each call allocates a Bridge and a BridgeServices that are never freed and connects both to the
// view and the manager.
BridgeServices& install_host_bridge(WebKitUserContentManager* manager, MainWindow& window) {
  // One policy value serves three uses: the address check in on_message, BridgeServices, and the
  // URL patterns that limit script injection below.
  const bridge::AccessPolicy policy = bridge::build_policy();
  // Both live as long as the process.
  auto* bridge = new Bridge{&window, policy, new BridgeServices(window, policy, kWorld)};
  // A new page starts without the listeners and resource ids of the last.
  g_signal_connect(window.view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     // At commit the new document replaces the old one, so the table forgets the
                     // old page's listeners and resource ids as the new page takes over.
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       static_cast<BridgeServices*>(data)->table().page_gone(std::string(config::kMainWindowLabel));
                     }
                   }),
                   bridge->groups);

  // Injection is limited to the policy's URL patterns; allow holds pointers into patterns, so
  // patterns must stay alive while the scripts are created.
  std::vector<std::string> patterns = bridge::url_patterns(bridge->policy);
  std::vector<const char*> allow;
  for (const auto& p : patterns) allow.push_back(p.c_str());
  // WebKit reads the allow list up to this null entry.
  allow.push_back(nullptr);

  // The relay runs in kWorld, out of reach of the page's own scripts, and only in the top frame.
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      kRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
      allow.data(), nullptr);
  // The page API goes into the page's own world; it reaches the relay only through events on the
  // shared document.
  WebKitUserScript* page = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                                  nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_content_manager_add_script(manager, page);
  // The content manager holds its own references to the scripts it was given, so the local ones
  // are dropped.
  webkit_user_script_unref(relay);
  webkit_user_script_unref(page);

  // Connected with the handler name as the signal detail, so only messages for kHandler reach
  // on_message.
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), bridge);
  // Registered in kWorld only, so window.webkit.messageHandlers.quillmereHost exists in the
  // relay's world and not in the page's.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandler, kWorld);
  return *bridge->groups;
}

}  // namespace qm::linux_host
