#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace qm::testing {

// The whole file as bytes; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes a scratch directory. A web process that is still shutting down may
// add or drop cache files while the tree is walked, so a failed pass is
// retried and a directory that cannot be removed at all is left behind rather
// than failing the test that used it.
inline void remove_scratch(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec && !std::filesystem::exists(path, ec)) return;
  }
}

}  // namespace qm::testing
