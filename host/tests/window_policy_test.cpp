/*
 * Checks the window rules as pure functions of an access policy, with no view or display: which
 * verdict a request for a new window gets, which page origins get which permissions, how origins
 * are written, whether closing hides or minimizes, and how a scheme is read from an address. Most
 * tests are tables of cases run in one loop, where each failed row is labelled with its
 * description or page so one run reports every mismatch.
 */
#include "core/window_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// The two policies share the first three fields and differ only in the live scheme, host and port,
// so a test can show which rules follow the live origin and which follow the embedded one.
const bridge::AccessPolicy kProduction{"main", "quillmere", "bundle.localhost", "https", "app.quillmere.io", 443};
const bridge::AccessPolicy kDevelopment{"main", "quillmere", "bundle.localhost", "http", "127.0.0.1", 8787};

// Opener addresses. The bundle one keeps its fragment, as the client's router leaves it.
constexpr auto kBundle = "quillmere://bundle.localhost/index.html#/channels";
constexpr auto kLive = "https://app.quillmere.io/channels";

// The three flags are in the order they are passed to the request: a link click, pop-up window
// features, and a user gesture.
struct NewWindowCase {
  std::string what;
  std::string target;
  std::string opener;
  bool link_click;
  bool popup_features;
  bool gesture;
  NewWindowVerdict verdict;
};

TEST(NewWindowRule, LinksGoOutsidePopUpFlowsOpenInsideAndUnsafeAddressesNowhere) {
  using enum NewWindowVerdict;
  // Read down the table: a link click goes to the default handler even with pop-up features.
  // Pop-up features give a child window only when the opener is the bundle, the live platform or
  // one of its subdomains, and the target is an http or https address with a host. A missing
  // gesture refuses even a pop-up. Scheme checks ignore case, so MAILTO and JavaScript count the
  // same as their lower-case forms.
  const std::vector<NewWindowCase> cases = {
      {"link with target _blank", "https://example.com/doc.pdf", kLive, true, false, true, default_handler},
      {"a link is a link even with pop-up features", "https://example.com/", kBundle, true, true, true, default_handler},
      {"window.open(url, '_blank')", "https://help.quillmere.io/reset", kBundle, false, false, true, default_handler},
      {"window.open(url) from the live platform", "http://example.com/", kLive, false, false, true, default_handler},
      {"mailto link", "mailto:ann@example.com", kLive, true, false, true, default_handler},
      {"MAILTO in capitals", "MAILTO:ann@example.com", kLive, true, false, true, default_handler},
      {"tel opened by script", "tel:+15551234567", kBundle, false, false, true, default_handler},
      {"pop-up from the bundle", "https://accounts.example.com/o/oauth2/auth?x=1", kBundle, false,
       true, true, child_window},
      {"pop-up from the live platform", "https://app.quillmere.io/proc/chan?a=o365oauth&g=4", kLive, false,
       true, true, child_window},
      {"pop-up from a live subdomain", "https://login.example.com/", "https://eu.app.quillmere.io/", false,
       true, true, child_window},
      {"pop-up from a foreign page goes outside", "https://login.example.com/",
       "https://accounts.example.com/o/oauth2/auth", false, true, true, default_handler},
      {"pop-up of a mailto address", "mailto:ann@example.com", kBundle, false, true, true,
       default_handler},
      {"no user gesture", "https://example.com/", kLive, false, false, false, refuse},
      {"pop-up without a gesture", "https://accounts.example.com/", kBundle, false, true, false,
       refuse},
      {"javascript:", "javascript:alert(1)", kLive, true, false, true, refuse},
      {"JavaScript: in mixed case", "JavaScript:alert(1)", kBundle, false, true, true, refuse},
      {"data:", "data:text/html,<p>hi", kLive, false, true, true, refuse},
      {"file:", "file:///etc/passwd", kLive, true, false, true, refuse},
      {"blob:", "blob:https://app.quillmere.io/1234", kLive, false, true, true, refuse},
      {"about:blank", "about:blank", kBundle, false, true, true, refuse},
      {"unknown scheme", "steam://run/1", kLive, true, false, true, refuse},
      {"the bundle's own scheme", "quillmere://bundle.localhost/index.html", kBundle, false, true, true, refuse},
      {"no scheme at all", "/relative/path", kLive, true, false, true, refuse},
      {"http without a host", "https://", kLive, false, true, true, refuse},
  };
  for (const auto& c : cases) {
    // The braced request takes the row's target, opener and flags in that order.
    EXPECT_EQ(classify_new_window(kProduction, {c.target, c.opener, c.link_click, c.popup_features, c.gesture}),
              c.verdict)
        << c.what;
  }
}

// The same development-server pop-up is a child window under the development policy and goes to
// the default handler under production. This shows the trusted opener comes from the policy's live
// origin, not from a fixed host.
TEST(NewWindowRule, ThePopUpOriginFollowsTheBuildsLiveOrigin) {
  const NewWindowRequest from_dev{"https://accounts.example.com/", "http://127.0.0.1:8787/channels", false, true,
                                  true};
  EXPECT_EQ(classify_new_window(kDevelopment, from_dev), NewWindowVerdict::child_window);
  EXPECT_EQ(classify_new_window(kProduction, from_dev), NewWindowVerdict::default_handler);
}

struct PermissionCase {
  std::string page;
  PermissionKind kind;
  bool granted;
};

// A match needs the exact scheme, host and port. The host ignores case, and an explicit 443 equals
// https's default port. A subdomain, http instead of https, another port, a look-alike host, user
// info before an @, the address hidden in a query, another host on the bundle's scheme, or any
// port on the bundle all fail. The kind `other` is refused even on a trusted origin, and an empty
// page is refused.
TEST(PermissionRule, MediaAndNotificationsForTheTwoOriginsExactlyOnly) {
  using enum PermissionKind;
  const std::vector<PermissionCase> cases = {
      {"quillmere://bundle.localhost/index.html#/chat", notifications, true},
      {"quillmere://bundle.localhost/", microphone, true},
      {"quillmere://bundle.localhost/index.html", camera, true},
      {"quillmere://bundle.localhost/index.html", screen, true},
      {"https://app.quillmere.io/chat", notifications, true},
      {"https://APP.quillmere.io:443/chat", microphone, true},
      {"https://app.quillmere.io/calls", camera, true},
      {"quillmere://bundle.localhost/index.html", other, false},
      {"https://app.quillmere.io/chat", other, false},
      {"https://eu.app.quillmere.io/chat", notifications, false},
      {"http://app.quillmere.io/chat", microphone, false},
      {"https://app.quillmere.io:8443/chat", camera, false},
      {"https://app.quillmere.io.evil.example/", notifications, false},
      {"https://app.quillmere.io@evil.example/", notifications, false},
      {"https://evil.example/?https://app.quillmere.io", camera, false},
      {"quillmere://other.localhost/index.html", notifications, false},
      {"quillmere://bundle.localhost:1/index.html", notifications, false},
      {"about:blank", notifications, false},
      {"", microphone, false},
  };
  for (const auto& c : cases) {
    // The kind is printed as its integer value.
    EXPECT_EQ(grants_permission(kProduction, c.page, c.kind), c.granted)
        << c.page << " kind " << static_cast<int>(c.kind);
  }
  // In development the match is literal: another port fails, and localhost does not stand in for
  // 127.0.0.1.
  EXPECT_TRUE(grants_permission(kDevelopment, "http://127.0.0.1:8787/chat", PermissionKind::camera));
  EXPECT_FALSE(grants_permission(kDevelopment, "http://127.0.0.1:8788/chat", PermissionKind::camera));
  EXPECT_FALSE(grants_permission(kDevelopment, "http://localhost:8787/chat", PermissionKind::camera));
}

TEST(PermissionRule, OriginsAsWebKitWritesThem) {
  // These are the origin strings WebKit uses: the default https port is dropped, another port is
  // kept, an IPv6 host is bracketed, and an empty live scheme, host and port give an empty origin.
  EXPECT_EQ(embedded_origin(kProduction), "quillmere://bundle.localhost");
  EXPECT_EQ(live_origin(kProduction), "https://app.quillmere.io");
  EXPECT_EQ(live_origin(kDevelopment), "http://127.0.0.1:8787");
  EXPECT_EQ(live_origin({"main", "quillmere", "bundle.localhost", "https", "::1", 8443}), "https://[::1]:8443");
  EXPECT_EQ(live_origin({"main", "quillmere", "bundle.localhost", "", "", 0}), "");
}

// Hiding needs a session bus, a tray watcher on it, and a watcher that positively reports a host.
// An unknown answer (nullopt) is treated the same as no host, so the window minimizes instead.
TEST(CloseRule, HidesOnlyWhenATrayHostShowsTheIcon) {
  struct Case {
    std::string what;
    TrayHostStatus status;
    CloseAction action;
  };
  const std::vector<Case> cases = {
      {"no session bus", {false, false, std::nullopt}, CloseAction::minimize},
      {"no watcher on the bus", {true, false, std::nullopt}, CloseAction::minimize},
      {"watcher without a host", {true, true, false}, CloseAction::minimize},
      {"watcher that does not say", {true, true, std::nullopt}, CloseAction::minimize},
      {"watcher with a host", {true, true, true}, CloseAction::hide},
  };
  for (const auto& c : cases) EXPECT_EQ(close_action(c.status), c.action) << c.what;
}

// A scheme must start with a letter and may contain '+'. It comes back in lower case. An empty
// scheme before the colon, a leading digit, a path, or no colon at all each give an empty string.
TEST(UriScheme, ReadsTheSchemeOrNothing) {
  EXPECT_EQ(uri_scheme("HTTPS://x"), "https");
  EXPECT_EQ(uri_scheme("mailto:a@b"), "mailto");
  EXPECT_EQ(uri_scheme("web+app:x"), "web+app");
  EXPECT_EQ(uri_scheme(":x"), "");
  EXPECT_EQ(uri_scheme("1abc:x"), "");
  EXPECT_EQ(uri_scheme("/path:x"), "");
  EXPECT_EQ(uri_scheme("no-colon"), "");
}

}  // namespace
}  // namespace qm
