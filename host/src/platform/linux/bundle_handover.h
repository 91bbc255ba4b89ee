#pragma once
// The hand-over from the offline bundle's page to the live page (see
// core/handover.h) in the window `main`: the bridge commands the pages use
// and the leave request the host sends into the bundle page.
//
// Pages: "handover_listen" (the bundle page answers leave requests from now
// on, until it is replaced), "handover_give" (its hand-over, any JSON value;
// answers true when kept), "handover_take" (the live page's: every kept
// hand-over as an array, once, or null), "handover_leave" (the bundle page
// moves to the live client by itself: its hand-over is kept as with
// "handover_give" and the host points the window at the live URL, so that
// the mode flags know). The leave request is the DOM event
// "quillmere-host-leave" on the page's document.
#include "core/start_mode.h"
#include "platform/linux/app_shell.h"

namespace qm::linux_host {

void install_bundle_handover(DesktopApp& app, MainWindow& window, const SharedModeFlags& flags);

}  // namespace qm::linux_host
