#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
std::string base64_encode(std::span<const std::uint8_t> data);

// The content-security-policy script-source form of a file's hash:
// "'sha256-" + standard Base64 of the SHA-256 digest + "'".
std::string csp_script_hash(std::span<const std::uint8_t> file_bytes);

}  // namespace qm
