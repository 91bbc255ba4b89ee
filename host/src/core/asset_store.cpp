/*
 * Serves files from the embedded store. A request path is normalised and tried against up to four
 * candidate keys, found by binary search. The first hit is Brotli-decoded, and its content type
 * comes from a byte-signature sniff or, failing that, from an extension table. The sniff is
 * skipped for ".svg", and a plain-text result is ignored.
 */
#include "core/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <utility>

#include "core/url.h"

namespace qm::assets {

// lower_bound is a binary search, so it finds the key only if entries_ is sorted by key; the
// equality check then rejects the nearest larger key.
std::optional<std::span<const std::uint8_t>> Store::find_compressed(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return it->compressed;
}

// Decodes in passes of up to 64 KiB into a stack buffer and appends each pass. The loop ends on
// success, an error, or a need for more input (a truncated stream); only success returns bytes.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::uint8_t buffer[1 << 16];
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out,
                                           nullptr);
    // next_out has moved past the bytes this pass wrote, so exactly that many are appended, even
    // when the pass ended in an error.
    out.insert(out.end(), buffer, next_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace qm::assets

namespace qm::assets {
namespace {

// Compares the prefix at offset `at`; bytes shorter than at + prefix length never match, so short
// or empty input is safe to test.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text after the path's last ".", in lower case; empty without a ".".
std::string extension_of(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), ascii_lower);
  return ext;
}

// An HTML document as browsers recognise one: after leading white space,
// one of the usual opening tags (any case) followed by a space or ">".
bool looks_like_html(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kOpenings[] = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table",
      "<a",             "<style", "<title", "<b",    "<body",   "<br", "<p",  "<!--"};
  std::size_t start = 0;
  // Skips only the five ASCII white-space bytes; for "  <HTML>" the start is 2.
  while (start < bytes.size() &&
         (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' || bytes[start] == '\f' ||
          bytes[start] == '\r')) {
    ++start;
  }
  for (const std::string_view opening : kOpenings) {
    const std::size_t end = start + opening.size();
    // Needs at least one byte after the opening for the space-or-">" test, so "<a" alone never
    // matches while "<a>" does, and "<abbr" is rejected because "b" follows.
    if (end >= bytes.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < opening.size() && match; ++i) {
      match = ascii_lower(static_cast<char>(bytes[start + i])) == opening[i];
    }
    if (match && (bytes[end] == ' ' || bytes[end] == '>')) return true;
  }
  return false;
}

}  // namespace

// Tried in order, and the first match wins; the HTML check runs only once no image, font or audio
// signature matched.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  // Images.
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBPVP"sv, 8)) return "image/webp";
  if (starts_with(b, "BM"sv)) return "image/bmp";
  if (starts_with(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with(b, "\x00\x00\x02\x00"sv)) return "image/x-icon";  // cursor
  if (starts_with(b, "ftypavif"sv, 4)) return "image/avif";
  // Fonts.
  if (starts_with(b, "wOFF"sv)) return "font/woff";
  if (starts_with(b, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, "\x00\x01\x00\x00\x00"sv) || starts_with(b, "true"sv)) return "font/ttf";
  if (starts_with(b, "OTTO"sv)) return "font/otf";
  if (starts_with(b, "ttcf"sv)) return "font/collection";
  // Audio.
  if (starts_with(b, "ID3"sv)) return "audio/mpeg";
  // Masks 0xe0 so that only the frame-sync bits of the second byte are tested.
  if (b.size() >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0) {
    // A bare MPEG audio frame; layer bits 00 mark an AAC (ADTS) frame.
    return (b[1] & 0x06) == 0 ? "audio/aac" : "audio/mpeg";
  }
  if (starts_with(b, "OggS\x00"sv)) return "audio/ogg";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WAVE"sv, 8)) return "audio/wav";
  if (starts_with(b, "FORM"sv) && starts_with(b, "AIFF"sv, 8)) return "audio/aiff";
  if (starts_with(b, "fLaC"sv)) return "audio/flac";
  if (starts_with(b, "MThd\x00\x00\x00\x06"sv)) return "audio/midi";
  if (starts_with(b, "ftypM4A "sv, 4)) return "audio/mp4";
  // HTML documents.
  if (looks_like_html(b)) return "text/html";
  // Text with a byte-order mark says only that it is text.
  if (starts_with(b, "\xef\xbb\xbf"sv) || starts_with(b, "\xfe\xff"sv) || starts_with(b, "\xff\xfe"sv)) {
    return "text/plain";
  }
  return std::nullopt;
}

// Lower-cases the extension first, so "A.CSS" maps to "text/css". The extension is everything
// after the last "." of the whole path, so "v1.2/app" gives "2/app", which is not in the table.
std::string_view content_type_for_extension(std::string_view path) {
  const std::string ext = extension_of(path);
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"css", "text/css"},           {"less", "text/css"},
      {"sass", "text/css"},          {"styl", "text/css"},
      {"csv", "text/csv"},           {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},     {"mjs", "text/javascript"},
      {"json", "application/json"},  {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},          {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& [extension, type] : kTable) {
    if (ext == extension) return type;
  }
  // An unknown or missing extension is served as HTML.
  return "text/html";
}

std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG is XML text whose opening (often a comment) can pass for HTML.
  if (extension_of(path) != "svg") {
    // A sniffed "text/plain" (a byte-order mark) defers to the extension, so a ".js" file with a
    // BOM is still served as "text/javascript".
    if (const auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain") {
      return std::string(*sniffed);
    }
  }
  return std::string(content_type_for_extension(path));
}

// Example: "/docs/?x=1" becomes "/docs", then "docs". The keys tried are "/docs", "/docs.html",
// "/docs/index.html" and "/index.html", so any unknown path ends up serving the index page.
std::optional<Asset> get_embedded_asset(const Store& store, std::string_view request_path) {
  std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  // The empty path comes from "", "/" or "?q", since the trailing "/" is cut before decoding.
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    const auto compressed = store.find_compressed("/" + candidate);
    if (!compressed) continue;
    auto bytes = brotli_decompress(*compressed);
    // A stored value that fails to decode ends the search; the later candidates are not tried.
    if (!bytes) return std::nullopt;
    // The type uses the request path, not the matched candidate, so "docs" served from
    // "/docs.html" is sniffed and otherwise falls back to the default "text/html".
    std::string type = content_type_for(*bytes, path);
    return Asset{std::move(*bytes), std::move(type)};
  }
  return std::nullopt;
}

}  // namespace qm::assets
