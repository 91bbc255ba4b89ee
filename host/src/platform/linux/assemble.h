#pragma once
// The window `main` with its web view, the host bridge and the bundle
// hand-over, as the program assembles them before set-up runs; used by the
// program and by tests that drive the real window in their own process.
#include "core/start_mode.h"
#include "platform/linux/app_shell.h"

namespace qm::linux_host {

// Needs GTK initialised and the UI thread taken. The window starts on the
// embedded "index.html". Lives as long as the process.
DesktopApp* assemble_app(const SharedModeFlags& flags);

}  // namespace qm::linux_host
