#pragma once
// One instance per machine: the first process listens on a fixed loopback
// port; every later start connects to it, says "SHOW\n" and ends, and the
// first process brings its window to the front.
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/net.h"
#include "core/shell.h"

namespace qm {

inline constexpr std::string_view kWakeEndpoint = "127.0.0.1:45981";
inline constexpr std::string_view kWakeMessage = "SHOW\n";
inline constexpr std::chrono::milliseconds kWakeConnectTimeout{300};
// The starting process writes right after connecting, so a short wait for
// its bytes is plenty; it also bounds how long a silent peer can hold the
// listener.
inline constexpr std::chrono::milliseconds kWakeReadTimeout{250};
inline constexpr std::size_t kWakeBufferSize = 16;

// "a.b.c.d:port" as an IPv4 socket address; nullopt when it does not parse.
std::optional<sockaddr_in> parse_ipv4_endpoint(std::string_view text);

// Start-up step: when another instance listens on the wake-up port, sends it
// the wake-up message and returns true (the caller then exits with code 0).
// Returns false when nobody answers, for whatever reason.
bool hand_off_to_running_instance();

// Un-minimises, shows and focuses `window`, each request made even when an
// earlier one failed.
void bring_forward(Window& window);

// `bring_forward` for the window `main`; nothing when there is no such
// window. Runs on the UI thread.
void focus_main_window(App& app);

// Binds the wake-up port; an invalid Socket when the port cannot be had.
net::Socket bind_wake_listener();

// Serves wake-ups on `listener` for as long as it stays open: every accepted
// connection, whatever it sends, asks the UI thread to focus the window.
void serve_wake_connections(const net::Socket& listener, App& app);

// Body of the wake-up listener thread: bind, then serve for the life of the
// process. Ends quietly when the port is taken.
void run_wake_listener(App& app);

}  // namespace qm
