/*
 * Runs the set-up steps in a fixed order through the SetupSteps callables, and turns a run error
 * into the one stderr message and exit code 1.
 */
#include "core/app_setup.h"

#include <cstdio>

namespace qm {

int report_run_failure(const std::string& error) {
  std::fprintf(stderr, "error while running Quillmere desktop application: %s\n", error.c_str());
  return 1;
}

std::optional<std::string> run_setup(const SetupSteps& steps) {
  const bool autostart = steps.is_autostart_enabled();
  // Writes the stored auto-start state straight back, so whatever set_autostart maintains is
  // brought in line with it before the tray is built with the same value.
  steps.set_autostart(autostart);
  if (!steps.start_wake_listener()) return "cannot start the wake-up listener thread";
  if (auto error = steps.build_tray(autostart)) return error;
  return steps.choose_start_mode();
}

}  // namespace qm
