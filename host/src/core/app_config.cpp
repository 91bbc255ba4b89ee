/*
 * Builds the window's addresses from the build-time scheme, host and live origin, and derives the
 * connectivity probe's host and port from the live origin.
 */
#include "core/app_config.h"

#include "core/url.h"

namespace qm::config {

std::string embedded_index_url() {
  return std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/index.html";
}

// The "#/chat" route sits in the fragment, which get_embedded_asset cuts off at "#", so the
// request still serves index.html and the client picks the route up itself.
std::string offline_bundle_url() { return embedded_index_url() + "#/chat"; }

std::string live_url() { return std::string(kLiveOrigin) + "/chat"; }

ProbeTarget live_probe_target() {
  const auto origin = parse_url(kLiveOrigin);
  // An origin that does not parse gives an empty host and port 0, and so does an origin with no
  // effective port.
  if (!origin) return {};
  return {origin->host, effective_port(*origin).value_or(0)};
}

}  // namespace qm::config
