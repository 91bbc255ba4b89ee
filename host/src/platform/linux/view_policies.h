#pragma once
#include <webkit2/webkit2.h>

namespace qm::linux_host {

// What the window `main`'s web view does beyond WebKit's defaults: no local
// file ever becomes the top page, so a file dropped on the window reaches
// the page as an ordinary drop and never replaces the client.
void apply_view_policies(WebKitWebView* view);

}  // namespace qm::linux_host
