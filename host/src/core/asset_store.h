#pragma once
// The embedded asset store: the client's build output, packed at build time
// into the executable's read-only data. Each entry is keyed by the file's
// path with a leading "/" and holds the file's bytes compressed with Brotli.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::assets {

struct Entry {
  std::string_view key;
  std::span<const std::uint8_t> compressed;
};

// A store view; the executable's own store comes from `embedded_store()`.
// Entries must be sorted by key (the packer writes them so).
class Store {
 public:
  Store(std::span<const Entry> entries, std::span<const std::string_view> script_hashes)
      : entries_(entries), script_hashes_(script_hashes) {}

  // Exact-key lookup; the key carries its leading "/".
  std::optional<std::span<const std::uint8_t>> find_compressed(std::string_view key) const;
  std::span<const Entry> entries() const { return entries_; }
  // "'sha256-<base64>'" for every ".js" entry, in key order.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

 private:
  std::span<const Entry> entries_;
  std::span<const std::string_view> script_hashes_;
};

// Defined by the generated index that the packer writes at build time.
const Store& embedded_store();

// Brotli decoding; nullopt when the value is not a valid Brotli stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace qm::assets

namespace qm::assets {

// A file served from the store: its decompressed bytes and content type.
struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Serves a request path at the embedded-asset origin: query and fragment
// dropped, one trailing "/" removed, percent-decoded, the empty path taken
// as "index.html"; then the first of the path itself, the path + ".html",
// the path + "/index.html" and "index.html" that the store holds. Nullopt
// when none does (or the stored value does not decode).
std::optional<Asset> get_embedded_asset(const Store& store, std::string_view request_path);

// The content type of a served file: by the bytes' signature when it names
// an image, font, audio or HTML format (not for ".svg"), else by the
// extension of `path`.
std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path);

// The signature-based part alone; nullopt when the bytes name nothing known.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// The extension table; "text/html" for anything it does not name.
std::string_view content_type_for_extension(std::string_view path);

}  // namespace qm::assets
