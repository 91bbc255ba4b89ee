// Entry of the Windows cross-compile check: auto-start synchronisation as
// the set-up hook does it on Windows. Linked to prove the Windows units
// build and link; never run here.
#include "platform/windows/windows_system.h"

int main() {
  const auto system = qm::windows::autostart_system();
  qm::autostart::set_autostart(qm::autostart::is_autostart_enabled(system.marker), system);
  return 0;
}
