/*
 * Checks the bridge's policy functions against fixed cases. allows() decides from an AccessPolicy,
 * a window name and a page URL whether that page gets the bridge. url_patterns() must list
 * injection patterns that cover the same origins. is_known_command() and json_string() are checked
 * on their own.
 */
#include "core/bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::bridge {
namespace {

// Read against the cases below, the fields are: the window, the embedded scheme and host, then the
// live scheme, host and port.
const AccessPolicy kProduction{"main", "quillmere", "bundle.localhost", "https", "app.quillmere.io", 443};
const AccessPolicy kDevelopment{"main", "quillmere", "bundle.localhost", "http", "127.0.0.1", 8787};

struct AccessCase {
  std::string window;
  std::string page;
  bool allowed;
};

TEST(BridgeAccess, EmbeddedOriginAndTheLiveDomainWithItsSubdomainsInWindowMainOnly) {
  // Host matching ignores case, and an explicit :443 equals the implied port. Rejected cases cover
  // lookalike hosts (prefix, suffix, leading dot), the live URL in a query or as userinfo before
  // '@', a wrong scheme or port, and a wrong window.
  const std::vector<AccessCase> cases = {
      {"main", "quillmere://bundle.localhost/index.html#/chat", true},
      {"main", "quillmere://bundle.localhost/", true},
      {"main", "https://app.quillmere.io/chat", true},
      {"main", "https://APP.quillmere.io/chat", true},
      {"main", "https://eu.app.quillmere.io/chat", true},
      {"main", "https://app.quillmere.io:443/chat", true},
      {"other", "https://app.quillmere.io/chat", false},
      {"other", "quillmere://bundle.localhost/index.html", false},
      {"main", "http://app.quillmere.io/chat", false},
      {"main", "https://app.quillmere.io:8443/chat", false},
      {"main", "https://evilapp.quillmere.io/", false},
      {"main", "https://app.quillmere.io.evil.example/", false},
      {"main", "https://evil.example/?https://app.quillmere.io", false},
      {"main", "https://app.quillmere.io@evil.example/", false},
      {"main", "https://.app.quillmere.io/", false},
      {"main", "quillmere://other.localhost/index.html", false},
      {"main", "quillmere://bundle.localhost:8080/index.html", false},
      {"main", "http://bundle.localhost/index.html", false},
      {"main", "about:blank", false},
      {"main", "file:///etc/passwd", false},
      {"main", "", false},
  };
  for (const auto& c : cases) {
    // Streaming the window and page names the failing row, since one test holds every case.
    EXPECT_EQ(allows(kProduction, c.window, c.page), c.allowed) << c.window << " " << c.page;
  }
}

TEST(BridgeAccess, ADevelopmentOriginOnAnAddressMatchesExactlyWithoutSubdomains) {
  EXPECT_TRUE(allows(kDevelopment, "main", "http://127.0.0.1:8787/chat"));
  EXPECT_FALSE(allows(kDevelopment, "main", "http://127.0.0.1:8788/chat"));
  EXPECT_FALSE(allows(kDevelopment, "main", "http://x.127.0.0.1:8787/chat"));
  EXPECT_FALSE(allows(kDevelopment, "main", "https://127.0.0.1:8787/chat"));
}

TEST(BridgeAccess, InjectionPatternsCoverTheSameOrigins) {
  // Only the named production host gains a wildcard subdomain pattern. Neither policy puts the
  // port in its patterns.
  EXPECT_EQ(url_patterns(kProduction),
            (std::vector<std::string>{"quillmere://bundle.localhost/*", "https://app.quillmere.io/*",
                                      "https://*.app.quillmere.io/*"}));
  EXPECT_EQ(url_patterns(kDevelopment),
            (std::vector<std::string>{"quillmere://bundle.localhost/*", "http://127.0.0.1/*"}));
}

TEST(BridgeCommands, OffersTheOnlineCheckAppInformationAndReadOnlyWindowQueries) {
  EXPECT_TRUE(is_known_command("check_online_status"));
  EXPECT_TRUE(is_known_command("app.version"));
  EXPECT_TRUE(is_known_command("window.is_visible"));
  // "app" is a group name alone, not a command, so it is refused like the empty string.
  for (const char* refused : {"window.hide", "window.close", "window.set_size", "shell.open", "", "app"}) {
    EXPECT_FALSE(is_known_command(refused)) << refused;
  }
}

TEST(BridgeJson, EscapesStrings) {
  EXPECT_EQ(json_string("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
  EXPECT_EQ(json_string("Quillmere"), "\"Quillmere\"");
}

}  // namespace
}  // namespace qm::bridge
