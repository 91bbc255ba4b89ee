/*
 * Decides what the web view may do. Its navigations, new windows, permission requests and
 * permission queries follow the access policy, and clicks on its notifications focus the main
 * window. apply_view_policies attaches one Policies object to the view and connects the handlers;
 * child views get the same handlers and the same Policies pointer. A new window passes
 * classify_new_window in on_decide_policy and on_create. The child view then waits in a
 * PendingChild until "ready-to-show", where the verdict is taken again with the pop-up features
 * known, and its first navigation is held until then. Navigations to file: addresses are refused
 * in every view.
 */
#include "platform/linux/view_policies.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/bridge.h"
#include "core/single_instance.h"
#include "core/window_policy.h"

namespace qm::linux_host {
namespace {

// Shared by the view and every child view opened from it; freed along with the view that
// apply_view_policies attached it to.
struct Policies {
  App* app;
  bridge::AccessPolicy access;
};

// Never null, so callers can build strings from it; a view with no address gives "".
const char* view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// Fills the request with the target (or "" when the action has none), the opener's address,
// whether a link click started it and whether a user gesture did.
NewWindowRequest describe(WebKitWebView* view, WebKitNavigationAction* action, const char* target) {
  return {target != nullptr ? target : "", view_uri(view),
          webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
          // Not known yet; see `classify_new_window`.
          true, webkit_navigation_action_is_user_gesture(action) != FALSE};
}

const char* target_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

void connect_handlers(WebKitWebView* view, Policies* policies);

// A new window the page may get as a child window: whether it does is
// settled when WebKit has applied the features the opener asked for, just
// before the window would be shown. Its first load waits until then.
struct PendingChild {
  // undecided until on_child_ready runs; shown lets navigations through; dropped refuses every
  // later one.
  enum class State { undecided, shown, dropped };
  Policies* policies;
  std::string target, opener;
  bool gesture;
  GtkWindow* parent;
  State state = State::undecided;
  // While undecided, the child's latest navigation decision, with a reference held; answered and
  // released only through release_held.
  WebKitPolicyDecision* held = nullptr;
};

PendingChild* pending_of(WebKitWebView* child) {
  return static_cast<PendingChild*>(g_object_get_data(G_OBJECT(child), "qm-pending-child"));
}

// Does nothing when no decision is held, so it can run on every exit path, the view's destroy
// notify included.
void release_held(PendingChild& pending, bool use) {
  if (pending.held == nullptr) return;
  if (use) {
    webkit_policy_decision_use(pending.held);
  } else {
    webkit_policy_decision_ignore(pending.held);
  }
  g_object_unref(pending.held);
  pending.held = nullptr;
}

// Connected before connect_handlers adds on_decide_policy, so it sees the child's navigations
// first. TRUE keeps a navigation from the later handler; FALSE once shown lets on_decide_policy
// apply its file: rule. Views without a PendingChild and other decision types pass through.
gboolean on_child_decide_policy(WebKitWebView* child, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
  PendingChild* pending = pending_of(child);
  if (pending == nullptr || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  switch (pending->state) {
    case PendingChild::State::undecided:
      // A newer navigation replaces a held one, which is refused, so at most one decision waits.
      release_held(*pending, false);
      pending->held = WEBKIT_POLICY_DECISION(g_object_ref(decision));
      return TRUE;
    case PendingChild::State::dropped:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case PendingChild::State::shown:
      break;
  }
  return FALSE;
}

// Puts the child view in its own top-level window above the opener; it closes with the opener and
// takes the page's title.
void show_child_window(WebKitWebView* child, GtkWindow* parent, const GdkRectangle& geometry) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_role(GTK_WINDOW(window), "popup");
  // Features without a size fall back to the defaults: width=500 alone opens a 500x700 window.
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 800,
                              geometry.height > 0 ? geometry.height : 700);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  g_object_bind_property(child, "title", window, "title", G_BINDING_SYNC_CREATE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(child));
  gtk_widget_show_all(window);
}

// Acts once; a later signal, or one after close has dropped the child, finds the state no longer
// undecided.
void on_child_ready(WebKitWebView* child, gpointer) {
  PendingChild* pending = pending_of(child);
  if (pending == nullptr || pending->state != PendingChild::State::undecided) return;
  // A features string (width, height, ...) without "location" hides the
  // location bar; a new tab (no features, or only noopener) keeps it.
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(child);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  const bool popup = webkit_window_properties_get_locationbar_visible(properties) == FALSE;
  // Asked again with link_clicked false and the pop-up flag now known; target, opener and gesture
  // are those saved by on_create.
  const NewWindowVerdict verdict =
      classify_new_window(pending->policies->access, {pending->target, pending->opener, false, popup, pending->gesture});
  if (verdict == NewWindowVerdict::child_window) {
    pending->state = PendingChild::State::shown;
    show_child_window(child, pending->parent, geometry);
    // The held first navigation goes ahead only after the window is shown.
    release_held(*pending, true);
    return;
  }
  // Not a pop-up after all: the address is a link.
  pending->state = PendingChild::State::dropped;
  // The held navigation is refused before the view goes away; the target may go to the desktop's
  // handler instead.
  release_held(*pending, false);
  if (verdict == NewWindowVerdict::default_handler) open_with_default_handler(pending->target.c_str());
  // The child was never put in a container, so its floating reference is sunk and owned by the
  // idle callback. That callback destroys the view after this handler has returned, which also
  // frees the PendingChild.
  g_object_ref_sink(child);
  g_idle_add(
      [](gpointer view) {
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
        return G_SOURCE_REMOVE;
      },
      child);
}

// `window.close()` in the pop-up (or its opener closing it) ends the flow.
void on_child_close(WebKitWebView* child, gpointer) {
  // A shown child sits in the window from show_child_window, which is destroyed. A child still
  // undecided is only marked dropped and its held navigation refused.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(child));
  if (GTK_IS_WINDOW(top) && top != GTK_WIDGET(child)) {
    gtk_widget_destroy(top);
  } else if (pending_of(child) != nullptr && pending_of(child)->state == PendingChild::State::undecided) {
    pending_of(child)->state = PendingChild::State::dropped;
    release_held(*pending_of(child), false);
  }
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* policies = static_cast<Policies*>(data);
  const char* target = target_of(action);
  const NewWindowRequest request = describe(view, action, target);
  // refuse and default_handler return nullptr, which tells WebKit no view was created.
  switch (classify_new_window(policies->access, request)) {
    case NewWindowVerdict::default_handler:
      open_with_default_handler(target);
      return nullptr;
    case NewWindowVerdict::refuse:
      return nullptr;
    case NewWindowVerdict::child_window:
      break;
  }
  // Related to the opener: same web process and session, so the pop-up
  // keeps `window.opener` and can post back. Its own content manager keeps
  // the host bridge out of it: the bridge belongs to the window `main`.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Taking the opener's settings gives the pop-up the same WebKit features.
  auto* child = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "user-content-manager",
                                             content, "settings", webkit_web_view_get_settings(view), nullptr));
  // The view keeps its own reference to the content manager.
  g_object_unref(content);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // Target and opener are copied into the PendingChild, which outlives this call. The parent is
  // the opener's top-level window, or null when the opener is in none.
  auto* pending = new PendingChild{policies, request.target_url.data(), request.opener_url.data(), request.user_gesture,
                                   GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr};
  // When the child view is destroyed, any navigation still held is refused before the PendingChild
  // is freed.
  g_object_set_data_full(G_OBJECT(child), "qm-pending-child", pending, [](gpointer p) {
    auto* pending_child = static_cast<PendingChild*>(p);
    release_held(*pending_child, false);
    delete pending_child;
  });
  g_signal_connect(child, "decide-policy", G_CALLBACK(on_child_decide_policy), nullptr);
  // The child gets the same policies, so pop-ups it opens are judged the same way.
  connect_handlers(child, policies);
  g_signal_connect(child, "ready-to-show", G_CALLBACK(on_child_ready), nullptr);
  g_signal_connect(child, "close", G_CALLBACK(on_child_close), nullptr);
  return GTK_WIDGET(child);
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Links with a target come here first; only pop-up flows go on to
    // "create", where the child window is made.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = target_of(action);
    const NewWindowVerdict verdict =
        classify_new_window(static_cast<Policies*>(data)->access, describe(view, action, target));
    // FALSE lets WebKit go on with the request, which leads to "create" and on_create.
    if (verdict == NewWindowVerdict::child_window) return FALSE;
    if (verdict == NewWindowVerdict::default_handler) open_with_default_handler(target);
    // Both other verdicts stop WebKit from opening anything itself.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A navigation to any file: address is refused, whatever page starts it.
  if (uri != nullptr && g_str_has_prefix(uri, "file:")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decision types, such as responses, keep WebKit's default.
  return FALSE;
}

// Checked in this order, so a request for camera and microphone together counts as camera.
PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notifications;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen;
    if (webkit_user_media_permission_is_for_video_device(media)) return PermissionKind::camera;
    if (webkit_user_media_permission_is_for_audio_device(media)) return PermissionKind::microphone;
  }
  return PermissionKind::other;
}

// Each request is answered here, judged by the view's current address; TRUE keeps WebKit from
// handling it itself.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const auto* policies = static_cast<Policies*>(data);
  if (grants_permission(policies->access, view_uri(view), permission_kind(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Maps Permissions API names; any other name gives other.
PermissionKind permission_kind(std::string_view name) {
  if (name == "notifications") return PermissionKind::notifications;
  if (name == "microphone") return PermissionKind::microphone;
  if (name == "camera") return PermissionKind::camera;
  if (name == "display-capture") return PermissionKind::screen;
  return PermissionKind::other;
}

// What `Notification.permission` and the Permissions API report: the same
// rule, so a page of the two origins sees "granted" and does not ask.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  const PermissionKind kind = permission_kind(webkit_permission_state_query_get_name(query));
  // Names left unmapped keep WebKit's default answer.
  if (kind == PermissionKind::other) return FALSE;
  gchar* origin = webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
  // An origin that cannot be turned into text is answered as denied.
  const bool granted = origin != nullptr && grants_permission(static_cast<Policies*>(data)->access, origin, kind);
  g_free(origin);
  webkit_permission_state_query_finish(query, granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

void on_notification_clicked(WebKitNotification*, gpointer data) {
  focus_main_window(*static_cast<Policies*>(data)->app);
}

// WebKit shows the notice itself (through the desktop's notification
// service); the click also reaches the page's own handler.
gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  // Each notification gets its own clicked handler carrying the view's Policies, whose app is
  // focused on click.
  g_signal_connect(notification, "clicked", G_CALLBACK(on_notification_clicked), data);
  return FALSE;
}

// One set of handlers for the main view and every child view, each signal getting the same
// Policies.
void connect_handlers(WebKitWebView* view, Policies* policies) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), policies);
  g_signal_connect(view, "create", G_CALLBACK(on_create), policies);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), policies);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), policies);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), policies);
}

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
  // Built here because the context signal carries no Policies; it applies the same rule as the
  // views' policies.
  const bridge::AccessPolicy access = bridge::build_policy();
  GList* allowed = nullptr;
  // Up to two origins, the embedded and the live one. An empty one is skipped, and "/" is added to
  // make a URI for WebKit.
  for (const std::string& origin : {embedded_origin(access), live_origin(access)}) {
    if (origin.empty()) continue;
    allowed = g_list_append(allowed, webkit_security_origin_new_for_uri((origin + "/").c_str()));
  }
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  // The list and the origins in it are released after WebKit has been given them.
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

// Media streams, WebRTC and Media Source are turned on for the view. Whether a page may use the
// camera, microphone or screen is still decided by on_permission_request.
void apply_view_policies(WebKitWebView* view, App& app) {
  // Lives as long as the view and the child windows it opens.
  auto* policies = new Policies{&app, bridge::build_policy()};
  // The Policies object is deleted when the view is destroyed.
  g_object_set_data_full(G_OBJECT(view), "qm-view-policies", policies,
                         [](gpointer p) { delete static_cast<Policies*>(p); });
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  connect_handlers(view, policies);
}

void seed_notification_permissions(WebKitWebContext* context) {
  // WebKit emits this signal when it needs the starting set of allowed notification origins.
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notification_permissions), nullptr);
}

// A null URI does nothing. When QUILLMERE_DEFAULT_HANDLER_LOG names a file, the URI is appended to
// it as one line and nothing is launched; an empty value counts as unset.
void open_with_default_handler(const char* uri) {
  if (uri == nullptr) return;
  if (const char* log = std::getenv("QUILLMERE_DEFAULT_HANDLER_LOG"); log != nullptr && *log != '\0') {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", uri);
      std::fclose(file);
    }
    return;
  }
  // A failure (no handler for the scheme) is ignored, as every window request.
  (void)g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

}  // namespace qm::linux_host
