#pragma once
// What the window `main` lets its pages do beyond showing themselves: open
// links and pop-ups, ask for permissions, and what closing the window does.
// Pure rules; the backend gathers the facts and carries out the verdict.
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge.h"

namespace qm {

// The scheme of `uri` in lower case ("https", "mailto", ...), or empty when
// it does not start with one.
std::string uri_scheme(std::string_view uri);

// A page asks for a new window: a link with a target ("_blank") or a
// script's `window.open(url, name, features)`.
struct NewWindowRequest {
  std::string_view target_url;  // the address to open
  std::string_view opener_url;  // the page that asks
  bool link_click = false;      // the user clicked a link (not a script call)
  bool popup_features = false;  // the opener asked for a pop-up window, not a new tab
  bool user_gesture = false;    // the request comes from a click or key press
};

enum class NewWindowVerdict {
  refuse,             // nothing opens
  default_handler,    // the user's browser, mail or phone program opens it
  child_window,       // a child window of the application, sharing the page's session
};

// The rule:
// 1. Nothing opens without a user gesture (as in a browser's pop-up blocker).
// 2. Only http, https, mailto and tel addresses ever open; javascript:, data:,
//    file:, blob:, about: and any other scheme are refused.
// 3. mailto: and tel: always go to the user's default handler.
// 4. An http(s) address opens in a child window only when it is a pop-up
//    flow of the client: a script (not a link click) from a page the host
//    bridge permits (embedded bundle or live platform) asking for a pop-up
//    window with a features string ("width=800,height=700", no location
//    bar), as the account-connection and sign-in pop-ups do; they report
//    back through `window.opener`, which a child window sharing the session
//    keeps and an outside browser would not. `window.open(url, "_blank")`,
//    with no features or only "noopener", asks for a new tab: a link.
// 5. Every other http(s) address is a link: it goes to the default handler
//    and never replaces the page.
// The features are known only once WebKit has applied them to the new
// window; until then `popup_features` may be taken as true to learn whether
// the answer can be a child window at all (it changes no other verdict).
NewWindowVerdict classify_new_window(const bridge::AccessPolicy& policy, const NewWindowRequest& request);

enum class PermissionKind { notifications, microphone, camera, screen, other };

// Notifications, microphone, camera and screen capture are granted to the
// embedded-asset origin and the live platform's origin exactly (scheme,
// host and port; no subdomains); everything else is denied.
bool grants_permission(const bridge::AccessPolicy& policy, std::string_view page_url, PermissionKind kind);

// The two origins `grants_permission` admits, as "scheme://host[:port]".
std::string embedded_origin(const bridge::AccessPolicy& policy);
std::string live_origin(const bridge::AccessPolicy& policy);

// Whether a tray host will show the tray icon, as read from the session
// bus: the bus itself, the StatusNotifier watcher on it, and the watcher's
// report that a host is registered. nullopt = could not be learned.
struct TrayHostStatus {
  bool session_bus = false;
  bool watcher = false;
  std::optional<bool> host_registered;
};

enum class CloseAction { hide, minimize };

// Closing the window hides it only when the tray icon can bring it back;
// without a tray host a hidden window could be neither seen nor quit, so it
// is minimised to the taskbar instead and the process keeps running.
CloseAction close_action(const TrayHostStatus& status);

}  // namespace qm
