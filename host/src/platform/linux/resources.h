#pragma once
#include <cstdint>
#include <span>

namespace qm::linux_host {

// The application icon (PNG), embedded in the executable.
std::span<const std::uint8_t> app_icon_png();

}  // namespace qm::linux_host
