/*
 * Applies the window rules declared in the header to facts the backend gathers: new-window
 * requests, permission requests and the close action. classify_new_window checks the gesture
 * first, then the scheme via uri_scheme, then the full parse. Only after those does it ask the
 * bridge access policy whether the opener is a client page. The origin builders and
 * grants_permission read the same AccessPolicy fields, so changing its embedded or live values
 * changes all of them together.
 */
#include "core/window_policy.h"

#include <algorithm>
#include <cctype>

#include "core/url.h"

namespace qm {

std::string uri_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  // A leading ':' or no ':' at all gives an empty scheme, which no check in classify_new_window
  // matches, so such an address is refused.
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = uri.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  std::string out;
  for (const char c : scheme) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    out.push_back(static_cast<char>(std::tolower(u)));
  }
  return out;
}

namespace {

bool is_web(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The page is one of the client's own: the embedded bundle or the live
// platform (with its subdomains), as for the host bridge.
bool is_client_page(const bridge::AccessPolicy& policy, std::string_view url) {
  return bridge::allows(policy, policy.window_label, url);
}

}  // namespace

NewWindowVerdict classify_new_window(const bridge::AccessPolicy& policy, const NewWindowRequest& request) {
  if (!request.user_gesture) return NewWindowVerdict::refuse;
  const std::string scheme = uri_scheme(request.target_url);
  if (scheme == "mailto" || scheme == "tel") return NewWindowVerdict::default_handler;
  // parse_url also needs "://" and a non-empty host, so "https:foo" is refused even though its
  // scheme passes.
  if (!is_web(scheme) || !parse_url(request.target_url)) return NewWindowVerdict::refuse;
  if (!request.link_click && request.popup_features && is_client_page(policy, request.opener_url)) {
    return NewWindowVerdict::child_window;
  }
  return NewWindowVerdict::default_handler;
}

std::string embedded_origin(const bridge::AccessPolicy& policy) {
  return policy.embedded_scheme + "://" + policy.embedded_host;
}

std::string live_origin(const bridge::AccessPolicy& policy) {
  if (policy.live_host.empty()) return {};
  const bool default_port = (policy.live_scheme == "https" && policy.live_port == 443) ||
                            (policy.live_scheme == "http" && policy.live_port == 80);
  const std::string host = policy.live_host.find(':') != std::string::npos ? "[" + policy.live_host + "]"
                                                                           : policy.live_host;
  return policy.live_scheme + "://" + host + (default_port ? "" : ":" + std::to_string(policy.live_port));
}

bool grants_permission(const bridge::AccessPolicy& policy, std::string_view page_url, PermissionKind kind) {
  if (kind == PermissionKind::other) return false;
  const auto page = parse_url(page_url);
  if (!page) return false;
  if (page->scheme == policy.embedded_scheme) return page->host == policy.embedded_host && !page->port;
  return !policy.live_host.empty() && page->scheme == policy.live_scheme && page->host == policy.live_host &&
         effective_port(*page) == policy.live_port;
}

CloseAction close_action(const TrayHostStatus& status) {
  const bool shown = status.session_bus && status.watcher && status.host_registered.value_or(false);
  return shown ? CloseAction::hide : CloseAction::minimize;
}

}  // namespace qm
