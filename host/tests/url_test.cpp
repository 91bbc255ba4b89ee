/*
 * Table tests for parse_url, effective_port and percent_decode. Failing inputs only need to be
 * rejected, so their expected fields are left empty.
 */
#include "core/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// When ok is false, only the parse failure is checked and the other fields are ignored.
struct ParseCase {
  std::string text;
  bool ok;
  std::string scheme, host;
  std::optional<std::uint16_t> port;
  std::string path;
};

TEST(ParseUrl, SplitsSchemeHostPortAndPath) {
  // Scheme and host are lowercased while the path keeps its case. Query and fragment are dropped,
  // userinfo is cut at the last '@', and IPv6 brackets are removed. Port 0, ports above 65535,
  // non-digit ports, an empty host, a missing scheme, a scheme starting with a digit and an
  // unclosed bracket all fail.
  const std::vector<ParseCase> cases = {
      {"https://app.quillmere.io", true, "https", "app.quillmere.io", std::nullopt, ""},
      {"HTTPS://App.Quillmere.IO/Chat?x=1#y", true, "https", "app.quillmere.io", std::nullopt, "/Chat"},
      {"http://127.0.0.1:8787/chat", true, "http", "127.0.0.1", 8787, "/chat"},
      {"quillmere://bundle.localhost/index.html#/chat", true, "quillmere", "bundle.localhost", std::nullopt,
       "/index.html"},
      {"https://user:pw@evil.example@app.quillmere.io/x", true, "https", "app.quillmere.io", std::nullopt, "/x"},
      {"https://[::1]:8443/", true, "https", "::1", 8443, "/"},
      {"https://app.quillmere.io?q", true, "https", "app.quillmere.io", std::nullopt, ""},
      {"https://app.quillmere.io:0/", false, "", "", std::nullopt, ""},
      {"https://app.quillmere.io:70000/", false, "", "", std::nullopt, ""},
      {"https://app.quillmere.io:44x/", false, "", "", std::nullopt, ""},
      {"https:///path", false, "", "", std::nullopt, ""},
      {"app.quillmere.io/chat", false, "", "", std::nullopt, ""},
      {"1http://x", false, "", "", std::nullopt, ""},
      {"https://[::1/", false, "", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = parse_url(c.text);
    ASSERT_EQ(url.has_value(), c.ok);
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(ParseUrl, EffectivePortIsExplicitElseTheSchemeDefault) {
  // An explicit port wins; otherwise https gives 443, http gives 80, and any other scheme gives
  // nullopt.
  EXPECT_EQ(effective_port(*parse_url("https://a.example")), 443);
  EXPECT_EQ(effective_port(*parse_url("http://a.example")), 80);
  EXPECT_EQ(effective_port(*parse_url("https://a.example:8443")), 8443);
  EXPECT_EQ(effective_port(*parse_url("quillmere://bundle.localhost")), std::nullopt);
}

TEST(PercentDecode, DecodesEscapesAndLeavesBrokenOnesAlone) {
  // Hex digits of either case decode, including %2F to a slash, and multi-byte escapes decode byte
  // by byte. A '%' not followed by two hex digits stays literal, e.g. "%4" and "100%".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a%20b", "/a b"},     {"%2Fetc%2fpasswd", "/etc/passwd"}, {"%", "%"},
      {"%4", "%4"},           {"%zz", "%zz"},                     {"100%", "100%"},
      {"%E2%9C%93", "\xE2\x9C\x93"}, {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

}  // namespace
}  // namespace qm
