#pragma once

namespace qm::linux_host {

// The process: hand over to a running instance and end, or load the
// desktop module and run the application until the tray's quit. Returns
// the exit code.
int run();

}  // namespace qm::linux_host
