#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/linux/app_shell.h"

namespace qm::linux_host {

// Installs the host bridge on the content manager of the window `main`.
//
// WebKitGTK's script messages do not say which frame sent them, so the
// message handler lives in an isolated script world that only the bridge's
// own script, injected into the top frame of permitted pages, can reach.
// Pages call `window.__QUILLMERE_HOST__.invoke(command, args)`, which asks
// that script through DOM events on the top document (out of reach of
// cross-origin frames). Every call is checked again against the web view's
// current address before anything runs.
void install_host_bridge(WebKitUserContentManager* manager, MainWindow& window);

// A command group of the application's own, offered through the bridge to
// the same pages: answers `command` through `reply` and returns true, or
// returns false when the command is not one of its own. `args_json` is the
// call's arguments as JSON text ("null" when none).
using OwnCommands = std::function<bool(const std::string& command, const std::string& args_json,
                                       WebKitScriptMessageReply* reply, JSCContext* context)>;
void add_own_commands(OwnCommands commands);

}  // namespace qm::linux_host
