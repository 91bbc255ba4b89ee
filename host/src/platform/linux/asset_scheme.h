#pragma once
#include <webkit2/webkit2.h>

namespace qm::linux_host {

// Registers the embedded-asset scheme on `context`: secure (so the bundle
// is a secure context, like an https page) and CORS-enabled (so its module
// scripts and fetches work), serving the executable's asset store.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace qm::linux_host
