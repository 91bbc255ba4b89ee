#pragma once
#include <webkit2/webkit2.h>

#include "core/shell.h"

namespace qm::linux_host {

// What the window `main`'s web view does beyond WebKit's defaults:
// - no local file ever becomes the top page, so a file dropped on the window
//   reaches the page as an ordinary drop and never replaces the client;
// - links and `window.open` follow the new-window rule of the core: links
//   (http, https, mailto, tel) go to the user's default handler, the
//   client's named pop-ups open as child windows sharing the page's session
//   (and `window.opener`) that close when the page closes them, anything
//   else opens nowhere;
// - notification, microphone, camera and screen requests are answered by the
//   core's permission rule; clicking a shown notification brings `app`'s
//   window `main` forward before the page handles the click;
// - media streams, WebRTC and media source are turned on.
void apply_view_policies(WebKitWebView* view, App& app);

// Seeds the context's notification permissions, so that
// `Notification.permission` already reads "granted" in the embedded and the
// live origin when their pages load. Call before the first page loads.
void seed_notification_permissions(WebKitWebContext* context);

// Hands `uri` to the user's default program for it (browser, mail, phone).
// Tests set QUILLMERE_DEFAULT_HANDLER_LOG to a file: the address is then
// appended to it as one line instead, and nothing is launched.
void open_with_default_handler(const char* uri);

}  // namespace qm::linux_host
