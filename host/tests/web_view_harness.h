#pragma once
// A real WebKitGTK view for tests (needs an X display): load pages and run
// scripts in them, spinning the main loop until they finish.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qm::testing {

// Spins the main loop until `done` or the time limit; false on time-out.
bool spin_until(const bool& done, int seconds = 20);

// Spins the main loop for `milliseconds`.
void spin_for(int milliseconds);

// Waits for the load of `url` in `view` to finish (not some earlier one's).
bool wait_loaded(WebKitWebView* view, const std::string& url);

// Loads `html` into `view` as if it came from `url`.
bool open_page(WebKitWebView* view, const std::string& url,
               const std::string& html = "<!DOCTYPE html><p>page</p>");

// Runs an async function body in the page's own world; its result as JSON,
// or "error: <message>" when it throws.
std::string run_script(WebKitWebView* view, const std::string& body);

}  // namespace qm::testing
