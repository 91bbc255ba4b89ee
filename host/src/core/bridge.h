#pragma once
// The host bridge: which pages may call host commands, and the commands.
// Pages of the embedded-asset origin and pages of the live platform's own
// domain (and its subdomains) in the window `main` only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::bridge {

struct AccessPolicy {
  std::string window_label;     // "main"
  std::string embedded_scheme;  // the asset scheme
  std::string embedded_host;    // the asset host
  std::string live_scheme;      // "https" in production
  std::string live_host;        // the live platform's bare domain
  std::uint16_t live_port = 0;  // 443 in production
};

// The policy of this build, from the configured asset origin and live origin.
AccessPolicy build_policy();

// True when a page at `page_url`, shown in the window `window_label`, may
// call host commands: the embedded-asset origin, or the live scheme and port
// with the live host itself or any subdomain of it (never for IP hosts).
bool allows(const AccessPolicy& policy, std::string_view window_label, std::string_view page_url);

// URL patterns for the same pages, in WebKit's user-script allow-list form,
// so that the bridge script is injected into nothing else.
std::vector<std::string> url_patterns(const AccessPolicy& policy);

// The command groups the bridge offers and their commands.
struct CommandGroup {
  std::string_view name;
  std::vector<std::string_view> commands;
};
const std::vector<CommandGroup>& command_groups();
bool is_known_command(std::string_view command);

// The reply text of an refused call.
inline constexpr std::string_view kRefusedMessage = "host command refused for this page";

// JSON text helpers for command results.
std::string json_string(std::string_view text);

}  // namespace qm::bridge
