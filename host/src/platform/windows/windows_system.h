#pragma once
// What auto-start needs from Windows: the environment, the running
// executable's path and the registry console tool. Compiled on Windows only.
#include <optional>
#include <string>

#include "core/autostart.h"

namespace qm::windows {

// An environment variable as UTF-8; nullopt when it is missing or is not
// valid UTF-16 (so has no faithful UTF-8 form).
std::optional<std::string> getenv_utf8(const char* name);

// GetModuleFileNameW of this process as UTF-8; nullopt on failure or when
// the path is not valid UTF-16.
std::optional<std::string> executable_path();

// Runs `reg` from the system directory with the Run-value arguments, with
// no console window and this process's standard handles, and waits for it
// to end. Its exit status and any failure to start it are ignored.
void apply_run_value(bool enabled, const std::string& executable);

// Auto-start as the set-up hook and the tray command use it on Windows.
autostart::System autostart_system();

}  // namespace qm::windows
