#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/linux/app_shell.h"
#include "platform/linux/bridge_services.h"

namespace qm::linux_host {

// Installs the host bridge on the content manager of the window `main`.
//
// WebKitGTK's script messages do not say which frame sent them, so the
// message handler lives in an isolated script world that only the bridge's
// own script, injected into the top frame of permitted pages, can reach.
// Pages call `window.__QUILLMERE_HOST__.invoke(command, args)`, which asks
// that script through DOM events on the top document (out of reach of
// cross-origin frames). Every call is checked again against the web view's
// current address before anything runs. The command groups are answered
// by the core's command table (core/bridge_commands.h) through
// BridgeServices; host events reach the page's `listen` handlers as DOM
// events sent from the bridge's script world.
// Returns the command groups' services (they live as long as the process),
// through which the host can also emit events to the page.
BridgeServices& install_host_bridge(WebKitUserContentManager* manager, MainWindow& window);

// A command group of the application's own, offered through the bridge to
// the same pages: answers `command` through `reply` and returns true, or
// returns false when the command is not one of its own. `args_json` is the
// call's arguments as JSON text ("null" when none).
using OwnCommands = std::function<bool(const std::string& command, const std::string& args_json,
                                       WebKitScriptMessageReply* reply, JSCContext* context)>;
void add_own_commands(OwnCommands commands);

}  // namespace qm::linux_host
