#pragma once
// The desktop program proper, built as a module next to the executable so
// that a second start, which only hands over to the running instance, does
// not pay for loading GTK and WebKitGTK.

// Assembles the application and runs it until the tray's quit; returns the
// exit code. The module's one entry point.
extern "C" int qm_run_desktop();
