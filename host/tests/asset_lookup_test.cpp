/*
 * Tests embedded-asset lookup against a small Brotli-compressed store. It covers the fallback
 * order from a request to a key, dropping the query and fragment, percent-decoding, the not-found
 * cases, and content typing. A type comes from a byte signature or from the extension table. The
 * fixture compresses each file with the encoder's defaults, and every Store is built over the
 * fixture's own entries.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/asset_store.h"

namespace qm::assets {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> compress(const std::string& text) {
  // BrotliEncoderCompress reads size as the buffer capacity and writes back the compressed length,
  // which the resize below then applies.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

const std::string kIndex = "<!DOCTYPE html>\n<html><head><title>Quillmere</title></head></html>\n";
// The s suffix keeps the embedded NUL bytes. A plain literal would end the string at the first
// NUL.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
const std::string kIco = "\0\0\1\0\1\0\x10\x10"s;

// A small store, compressed the way the packer does it.
class AssetLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::map<std::string, std::string> files = {
        {"/index.html", kIndex},
        {"/about.html", "<html><body>about</body></html>"},
        {"/docs/index.html", "<!-- docs -->\n<p>docs</p>"},
        {"/guides/webchat-widget.md", "# Web chat widget\n\nPaste the snippet.\n"},
        {"/assets/app-Ab12Cd34.js", "export const x = 1;\n"},
        {"/assets/app-Ef56Gh78.css", "body{margin:0}"},
        {"/assets/roboto-Zz99Yy88.woff2", "wOF2\0\1\0\0"s},
        {"/icons/favicon-16x16.png", kPng},
        {"/favicon.ico", kIco},
        {"/notify.mp3", "ID3\4\0\0\0\0\0\0"s},
        {"/img/logo.svg", "<!-- logo -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
        {"/notes.md", "\xef\xbb\xbfplain text with a byte-order mark"},
        {"/contact list.csv", "name,phone\n"},
        {"/data.json", "{\"a\":1}"},
    };
    // std::map iterates in key order, so keys_ and values_ line up index by index in sorted key
    // order.
    for (const auto& [key, text] : files) {
      keys_.push_back(key);
      values_.push_back(compress(text));
    }
    // Entries are added in a second loop, only after keys_ and values_ have stopped growing. No
    // later push_back can then move the data they are built from.
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], values_[i]});
  }

  Store store() const { return Store(entries_, {}); }

  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> values_;
  std::vector<Entry> entries_;
};

// Copies the bytes into a string, NULs included, so they compare directly with the expected text.
std::string text_of(const Asset& asset) { return {asset.bytes.begin(), asset.bytes.end()}; }

struct LookupCase {
  std::string request;
  std::string body;  // expected bytes
  std::string type;
};

TEST_F(AssetLookup, ResolvesRequestsByTheFallbackOrderAndTypesThem) {
  // Percent-escapes decode before lookup: "/contact%20list.csv" reaches "/contact list.csv", and
  // "/%64ata.json" reaches "/data.json". A bare "/about" finds "/about.html". Both "/docs" and
  // "/docs/" find "/docs/index.html".
  const std::vector<LookupCase> cases = {
      {"/", kIndex, "text/html"},
      {"", kIndex, "text/html"},
      {"/index.html", kIndex, "text/html"},
      {"/index.html?v=3#/chat", kIndex, "text/html"},
      {"/about", "<html><body>about</body></html>", "text/html"},
      {"/docs", "<!-- docs -->\n<p>docs</p>", "text/html"},
      {"/docs/", "<!-- docs -->\n<p>docs</p>", "text/html"},
      // Markdown: no signature, extension not in the table.
      {"/guides/webchat-widget.md", "# Web chat widget\n\nPaste the snippet.\n", "text/html"},
      // Files the store lacks fall back to index.html, typed by its signature.
      {"/assets/GridPage-D3T5_a-S.js", kIndex, "text/html"},
      {"/js/langs/en.json", kIndex, "text/html"},
      {"/chat/settings", kIndex, "text/html"},
      {"/assets/app-Ab12Cd34.js", "export const x = 1;\n", "text/javascript"},
      {"/assets/app-Ef56Gh78.css", "body{margin:0}", "text/css"},
      {"/assets/roboto-Zz99Yy88.woff2", "wOF2\0\1\0\0"s, "font/woff2"},
      {"/icons/favicon-16x16.png", kPng, "image/png"},
      {"/favicon.ico", kIco, "image/vnd.microsoft.icon"},
      {"/notify.mp3", "ID3\4\0\0\0\0\0\0"s, "audio/mpeg"},
      // SVG is never sniffed, even when it opens like an HTML comment.
      {"/img/logo.svg", "<!-- logo -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "image/svg+xml"},
      // A byte-order mark only says "text/plain", which the extension overrides.
      {"/notes.md", "\xef\xbb\xbfplain text with a byte-order mark", "text/html"},
      {"/contact%20list.csv", "name,phone\n", "text/csv"},
      {"/data.json", "{\"a\":1}", "application/json"},
      {"/%64ata.json", "{\"a\":1}", "application/json"},
  };
  const Store s = store();
  for (const auto& c : cases) {
    SCOPED_TRACE("request " + c.request);
    const auto asset = get_embedded_asset(s, c.request);
    // ASSERT returns from the whole test body, so one missing asset ends the test rather than just
    // this case.
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(text_of(*asset), c.body);
    EXPECT_EQ(asset->content_type, c.type);
  }
}

TEST_F(AssetLookup, RemovesOnlyOneTrailingSlash) {
  // "/docs//" keeps one slash: "docs/" + "index.html" is "docs//index.html",
  // which is not a key, so the request ends at the last fallback.
  const auto asset = get_embedded_asset(store(), "/docs//");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(text_of(*asset), kIndex);
}

// With index.html removed, a missing file has nothing to fall back to, yet a direct match such as
// "/about" still resolves.
TEST_F(AssetLookup, AnswersNotFoundWithoutAnIndexOrForAValueThatDoesNotDecode) {
  std::vector<Entry> without_index;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(without_index),
               [](const Entry& e) { return e.key != "/index.html"; });
  EXPECT_FALSE(get_embedded_asset(Store(without_index, {}), "/missing.js").has_value());
  EXPECT_TRUE(get_embedded_asset(Store(without_index, {}), "/about").has_value());

  const std::uint8_t garbage[] = {0xde, 0xad, 0xbe, 0xef};
  // A store whose only value is not valid Brotli yields nullopt rather than the raw bytes.
  const Entry broken[] = {{"/index.html", garbage}};
  EXPECT_FALSE(get_embedded_asset(Store(broken, {}), "/").has_value());
}

// Matching ignores case ("A.CSS"), and only a dot in the last path segment counts. So
// "dir.v2/file" has no extension, and "archive.tar.gz" is looked up as gz. Anything unlisted,
// woff2 included, gives text/html. The font/woff2 in the lookup test therefore comes from the
// file's signature.
TEST(ContentTypes, ExtensionTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.css", "text/css"},         {"a.less", "text/css"},
      {"a.sass", "text/css"},        {"a.styl", "text/css"},
      {"a.csv", "text/csv"},         {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"},   {"a.mjs", "text/javascript"},
      {"a.json", "application/json"}, {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},        {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},    {"a.txt", "text/plain"},
      {"a.bin", "application/octet-stream"},
      {"A.CSS", "text/css"},         {"a.md", "text/html"},
      {"a.woff2", "text/html"},      {"noextension", "text/html"},
      {"dir.v2/file", "text/html"},  {"archive.tar.gz", "text/html"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_extension(path), type) << path;
}

// HTML is recognized after leading whitespace, in any case, and only when a tag-terminating byte
// follows the name, so "<htmlx>" and "<p" fail. JSON, CSS and empty input have no signature and
// give nullopt.
TEST(ContentTypes, SignaturesOfImagesFontsAudioAndHtml) {
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"\xff\xd8\xff\xe0"s, "image/jpeg"},
      {"GIF89a..."s, "image/gif"},
      {"RIFF\0\0\0\0WEBPVP8 "s, "image/webp"},
      {"wOFF\0\1\0\0"s, "font/woff"},
      {"\0\1\0\0\0\x10"s, "font/ttf"},
      {"OTTO\0\x0b"s, "font/otf"},
      {"OggS\0\2"s, "audio/ogg"},
      {"RIFF\0\0\0\0WAVEfmt "s, "audio/wav"},
      {"\xff\xfb\x90\x64"s, "audio/mpeg"},
      {"  \n<html lang=\"en\">"s, "text/html"},
      {"<HEAD>"s, "text/html"},
      {"<!-- c -->"s, "text/html"},
      {"<htmlx>"s, std::nullopt},
      {"<p"s, std::nullopt},  // no tag-terminating byte
      {"{\"json\":true}"s, std::nullopt},
      {"body{margin:0}"s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& [bytes, type] : cases) {
    // Views the string's bytes, NULs included, as unsigned bytes without copying them.
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(sniff_content_type(span), type) << bytes;
  }
}

}  // namespace
}  // namespace qm::assets
