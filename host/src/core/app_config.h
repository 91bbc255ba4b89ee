#pragma once
// The host's identity, its window and the addresses it points the window at.
// Everything here is fixed at build time.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/build_config.h"

namespace qm::config {

inline constexpr std::string_view kIdentifier = "io.quillmere.desktop";
inline constexpr std::string_view kProductName = "Quillmere";
inline constexpr std::string_view kCompanyName = "quillmere";
inline constexpr std::string_view kVersion = QUILLMERE_VERSION;

inline constexpr std::string_view kMainWindowLabel = "main";

struct WindowConfig {
  std::string_view title;
  int width, height;          // logical pixels
  int min_width, min_height;  // no maximum
  bool centred, resizable, decorated, visible, focused;
};
inline constexpr WindowConfig kMainWindow{"Quillmere", 1280, 840, 420, 600, true, true, true, true, true};

inline constexpr std::string_view kAssetScheme = QUILLMERE_ASSET_SCHEME;
inline constexpr std::string_view kAssetHost = QUILLMERE_ASSET_HOST;
inline constexpr std::string_view kLiveOrigin = QUILLMERE_LIVE_ORIGIN;

// The embedded client's entry page, where the window starts.
std::string embedded_index_url();
// The offline bundle at the client's conversation route.
std::string offline_bundle_url();
// The live platform's client at "/chat".
std::string live_url();

// Where the connectivity probe connects: the live origin's host and port
// (443 for https unless the origin names another port).
struct ProbeTarget {
  std::string host;
  std::uint16_t port = 0;
};
ProbeTarget live_probe_target();

}  // namespace qm::config
