#pragma once
#include <webkit2/webkit2.h>

namespace qm::linux_host {

// The web context of the window `main`: the embedded-asset scheme, and the
// page storage (local storage, IndexedDB, cookies, caches) in per-user
// directories ($XDG_DATA_HOME and $XDG_CACHE_HOME/io.quillmere.desktop), so
// it survives restarts; notifications already allowed in the embedded and
// live origins.
WebKitWebContext* create_web_context();

}  // namespace qm::linux_host
