// The store packed into this build from the client's output: every file the
// client and the window ask for outside "/assets/" is there under its exact
// key, decodes, and is served as itself (not as the "index.html" fallback)
// with its content type.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/asset_store.h"

namespace qm::assets {
namespace {

struct ShippedFile {
  std::string_view key;
  std::string_view type;    // content type it is served with
  std::string_view marker;  // bytes the decoded file must contain ("" for binary formats typed by signature)
};

constexpr std::string_view kPng = "image/png";
constexpr std::string_view kMp3 = "audio/mpeg";
constexpr std::string_view kSvg = "image/svg+xml";
// Markdown has no entry in the extension table, so it goes out as "text/html".
constexpr std::string_view kMarkdown = "text/html";

const std::vector<ShippedFile> kShipped = {
    {"/index.html", "text/html", "<html"},
    {"/sw.js", "text/javascript", "addEventListener"},
    {"/notify.mp3", kMp3, ""},
    {"/favicon.ico", "image/vnd.microsoft.icon", ""},
    {"/favicon.svg", kSvg, "<svg"},
    {"/favicon-classic.svg", kSvg, "<svg"},
    {"/test_contacts_import.csv", "text/csv", "\"Email\""},
    {"/audio/chime-classic.mp3", kMp3, ""},
    {"/audio/crystal-bell.mp3", kMp3, ""},
    {"/audio/ding-modern.mp3", kMp3, ""},
    {"/audio/internal-ping.mp3", kMp3, ""},
    {"/audio/subtle-knock.mp3", kMp3, ""},
    {"/audio/vip-harp.mp3", kMp3, ""},
    {"/guides/campaigns-broadcast.md", kMarkdown, "# "},
    {"/guides/channels-setup.md", kMarkdown, "# "},
    {"/guides/contacts-import.md", kMarkdown, "# "},
    {"/guides/voice-agent-setup.md", kMarkdown, "# "},
    {"/guides/webchat-widget.md", kMarkdown, "# "},
    {"/icons/favicon-16x16.png", kPng, ""},
    {"/icons/favicon-32x32.png", kPng, ""},
    {"/icons/favicon-96x96.png", kPng, ""},
    {"/icons/favicon-128x128.png", kPng, ""},
    {"/img/logo-with-icon-bg.svg", kSvg, "Quillmere"},
    {"/img/logo-with-icon-bg-white.svg", kSvg, "Quillmere"},
    {"/img/cc/amex.png", kPng, ""},
    {"/img/cc/discover.png", kPng, ""},
    {"/img/cc/jcb.png", kPng, ""},
    {"/img/cc/mastercard.png", kPng, ""},
    {"/img/cc/mc.png", kPng, ""},
    {"/img/cc/visa.png", kPng, ""},
};

TEST(EmbeddedStore, HoldsEveryFileServedOutsideTheAssetsFolder) {
  const Store& store = embedded_store();
  for (const auto& file : kShipped) {
    SCOPED_TRACE(std::string(file.key));
    const auto compressed = store.find_compressed(file.key);
    ASSERT_TRUE(compressed.has_value()) << "not in the store";
    const auto bytes = brotli_decompress(*compressed);
    ASSERT_TRUE(bytes.has_value()) << "stored value does not decode";
    ASSERT_FALSE(bytes->empty());

    const auto served = get_embedded_asset(store, file.key);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, *bytes) << "served something other than the file itself";
    EXPECT_EQ(served->content_type, file.type);
    if (!file.marker.empty()) {
      const std::string text(bytes->begin(), bytes->end());
      EXPECT_NE(text.find(file.marker), std::string::npos) << "lacks \"" << file.marker << "\"";
    }
  }
}

}  // namespace
}  // namespace qm::assets
