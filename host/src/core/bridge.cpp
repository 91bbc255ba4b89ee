/*
 * Builds the bridge's access policy from the configured main-window label, asset origin and live
 * origin, and answers whether a page may call host commands. build_policy parses the live origin
 * once; allows and url_patterns then read that same policy, so the runtime check and the patterns
 * for script injection cover the same embedded host, the same live host and, for a domain name
 * only, its subdomains. The command groups are a fixed static list that is_known_command scans.
 */
#include "core/bridge.h"

#include <algorithm>

#include "core/app_config.h"
#include "core/json.h"
#include "core/url.h"

namespace qm::bridge {

AccessPolicy build_policy() {
  AccessPolicy policy;
  policy.window_label = std::string(config::kMainWindowLabel);
  policy.embedded_scheme = std::string(config::kAssetScheme);
  policy.embedded_host = std::string(config::kAssetHost);
  // When the live origin does not parse, the live fields stay empty and the port stays 0. allows
  // and url_patterns then offer only the embedded origin.
  if (const auto live = parse_url(config::kLiveOrigin)) {
    policy.live_scheme = live->scheme;
    policy.live_host = live->host;
    // A missing effective port is stored as 0.
    policy.live_port = effective_port(*live).value_or(0);
  }
  return policy;
}

bool allows(const AccessPolicy& policy, std::string_view window_label, std::string_view page_url) {
  // The window label is checked before the URL is parsed, so a page in any other window is refused
  // whatever its URL.
  if (window_label != policy.window_label) return false;
  const auto page = parse_url(page_url);
  if (!page) return false;
  // A page with the embedded scheme must match the asset host and carry no explicit port. It
  // returns here and never reaches the live checks.
  if (page->scheme == policy.embedded_scheme) {
    return page->host == policy.embedded_host && !page->port;
  }
  // An empty live host means the live origin did not parse, so nothing but the embedded origin can
  // pass.
  if (policy.live_host.empty() || page->scheme != policy.live_scheme ||
      effective_port(*page) != policy.live_port) {
    return false;
  }
  if (page->host == policy.live_host) return true;
  // Subdomains only make sense for a domain name, never for an address.
  return !is_ip_literal(policy.live_host) && page->host.size() > policy.live_host.size() + 1 &&
         page->host.ends_with("." + policy.live_host);
}

std::vector<std::string> url_patterns(const AccessPolicy& policy) {
  // The embedded origin is always allowed; no port is written into any pattern.
  std::vector<std::string> patterns = {policy.embedded_scheme + "://" + policy.embedded_host + "/*"};
  if (!policy.live_host.empty()) {
    patterns.push_back(policy.live_scheme + "://" + policy.live_host + "/*");
    // An IP live host gets no wildcard pattern, matching the subdomain rule in allows.
    if (!is_ip_literal(policy.live_host)) {
      patterns.push_back(policy.live_scheme + "://*." + policy.live_host + "/*");
    }
  }
  return patterns;
}

const std::vector<CommandGroup>& command_groups() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<CommandGroup> groups = {
      {"host", {"check_online_status"}},
      {"app",
       {"app.name", "app.version", "app.identifier", "app.shell_version", "app.bundle_type",
        "app.supports_multiple_windows"}},
      {"window",
       {"window.list", "window.title", "window.theme", "window.scale_factor", "window.inner_position",
        "window.outer_position", "window.inner_size", "window.outer_size", "window.cursor_position",
        "window.current_monitor", "window.primary_monitor", "window.available_monitors",
        "window.monitor_from_point", "window.is_fullscreen", "window.is_minimized",
        "window.is_maximized", "window.is_focused", "window.is_decorated", "window.is_resizable",
        "window.is_maximizable", "window.is_minimizable", "window.is_closable", "window.is_visible",
        "window.is_enabled", "window.is_always_on_top"}},
      // Answered by the command table (core/bridge_commands.h).
      {"path",
       {"path.resolve_directory", "path.join", "path.normalize", "path.basename", "path.dirname",
        "path.extname", "path.is_absolute", "path.separator", "path.delimiter"}},
      {"event", {"event.listen", "event.unlisten", "event.emit", "event.emit_to"}},
      {"webview", {"webview.list", "webview.position", "webview.size", "webview.toggle_devtools"}},
      {"image", {"image.new", "image.from_bytes", "image.from_path", "image.rgba", "image.size"}},
      {"resources", {"resources.close"}},
      {"menu",
       {"menu.new", "menu.default", "menu.append", "menu.prepend", "menu.insert", "menu.remove",
        "menu.remove_at", "menu.items", "menu.text", "menu.set_text", "menu.is_enabled", "menu.set_enabled",
        "menu.is_checked", "menu.set_checked", "menu.set_accelerator", "menu.set_icon", "menu.popup",
        "menu.set_as_app_menu", "menu.set_as_window_menu"}},
      {"tray",
       {"tray.get_by_id", "tray.remove_by_id", "tray.set_icon", "tray.set_menu", "tray.set_tooltip",
        "tray.set_title", "tray.set_visible", "tray.set_temp_dir_path", "tray.set_show_menu_on_left_click"}},
  };
  return groups;
}

bool is_known_command(std::string_view command) {
  // A linear scan over every group and every command, stopping at the first match.
  return std::any_of(command_groups().begin(), command_groups().end(), [&](const CommandGroup& g) {
    return std::find(g.commands.begin(), g.commands.end(), command) != g.commands.end();
  });
}

// Encodes the text as a quoted, escaped JSON string literal through the json library.
std::string json_string(std::string_view text) { return json::dump(json::Value(text)); }

}  // namespace qm::bridge
