#pragma once
// Just enough URL handling for origins the host is configured with and the
// page addresses it checks: scheme, host, port and path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 literals without their brackets
  std::optional<std::uint16_t> port;  // only when written in the URL
  std::string path;    // from the first "/" up to "?" or "#"; may be empty
};

// Parses "scheme://[userinfo@]host[:port][/path][?query][#fragment]".
// Returns nullopt for anything else (no "://", empty host, bad port).
std::optional<Url> parse_url(std::string_view text);

// The explicit port, else 443 for https, 80 for http, nullopt otherwise.
std::optional<std::uint16_t> effective_port(const Url& url);

// True when `host` is a literal IPv4 or IPv6 address rather than a name.
bool is_ip_literal(std::string_view host);

// Decodes "%XX" escapes; a "%" not followed by two hex digits stays as is.
std::string percent_decode(std::string_view text);

}  // namespace qm
