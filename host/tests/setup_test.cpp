/*
 * Drives run_setup with a fixture whose five callbacks record their calls and return configured
 * results. The tests check the order of the steps, and that the stored auto-start state reaches
 * both the apply step and the tray check mark. They also check that the first failing step ends
 * the sequence with its error.
 */
#include "core/app_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using Calls = std::vector<std::string>;

struct SetupFixture {
  Calls calls;
  bool autostart = true;
  bool listener_starts = true;
  std::optional<std::string> tray_error;
  std::optional<std::string> mode_error;

  // The lambdas capture this, so the fixture must outlive the steps and stay in place. Their order
  // must follow the fields of SetupSteps.
  SetupSteps steps() {
    return {
        [this] {
          calls.push_back("read autostart");
          return autostart;
        },
        [this](bool on) { calls.push_back(on ? "apply autostart on" : "apply autostart off"); },
        [this] {
          calls.push_back("start listener");
          return listener_starts;
        },
        [this](bool on) {
          calls.push_back(on ? "tray checked" : "tray unchecked");
          return tray_error;
        },
        [this] {
          calls.push_back("start mode");
          return mode_error;
        },
    };
  }
};

TEST(Setup, RunsTheFourStepsInOrderWithTheStoredAutostartState) {
  for (const bool autostart : {true, false}) {
    SetupFixture f;
    f.autostart = autostart;
    EXPECT_EQ(run_setup(f.steps()), std::nullopt);
    EXPECT_EQ(f.calls, (Calls{"read autostart", autostart ? "apply autostart on" : "apply autostart off",
                              "start listener", autostart ? "tray checked" : "tray unchecked", "start mode"}));
  }
}

TEST(Setup, StopsAtTheFirstFailingStep) {
  SetupFixture tray;
  tray.tray_error = "no tray";
  EXPECT_EQ(run_setup(tray.steps()), "no tray");
  // Ending on "tray checked" shows that the mode step never ran after the tray error.
  EXPECT_EQ(tray.calls.back(), "tray checked");

  SetupFixture listener;
  listener.listener_starts = false;
  // For a listener that fails to start, only the presence of an error is checked, not its text.
  EXPECT_TRUE(run_setup(listener.steps()).has_value());
  EXPECT_EQ(listener.calls.back(), "start listener");

  SetupFixture mode;
  mode.mode_error = "no watcher";
  EXPECT_EQ(run_setup(mode.steps()), "no watcher");
}

}  // namespace
}  // namespace qm
