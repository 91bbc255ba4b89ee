#pragma once

namespace qm::linux_host {

// The process: hand over to a running instance, or assemble the application
// and run it until the tray's quit. Returns the exit code.
int run();

}  // namespace qm::linux_host
