// What the window `main` lets its pages do, in a real WebKitGTK view under X
// with the program's own view policies: links reach the default-handler seam
// and never replace the page, the client's pop-ups open as child windows
// that talk back to their opener, unsafe addresses open nothing,
// notifications and media are granted to the embedded and live origins only,
// and a notice reaches the desktop's notification service (a stand-in on a
// private session bus) whose click brings the window back.
//
// ctest runs every test in a process of its own, so each gets its own bus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "platform/linux/app_shell.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/view_policies.h"
#include "process.h"
#include "text_files.h"
#include "web_view_harness.h"

namespace qm::linux_host {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::read_text;

// The full address, fragment included, because the tests compare the view's current address with
// it to prove nothing replaced the page.
const std::string kBundlePage = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) +
                                "/index.html#/channels";
// This foreign origin is never fetched; open_page loads local HTML under this address.
constexpr const char* kOtherPage = "https://elsewhere.example/page";

// The lines of a text file (empty when it does not exist).
std::vector<std::string> lines_of(const fs::path& file) {
  // A missing file just leaves the stream failed, so polling before the default handler has
  // written anything gets an empty list rather than an error.
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The child windows the policies opened (role "popup"), shown or not.
std::vector<GtkWindow*> popups() {
  // The list from gtk_window_list_toplevels is freed with g_list_free alone; its windows are only
  // borrowed. The role "popup" is how the policies mark the child windows they create.
  std::vector<GtkWindow*> found;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it != nullptr; it = it->next) {
    const char* role = gtk_window_get_role(GTK_WINDOW(it->data));
    if (role != nullptr && std::string(role) == "popup") found.push_back(GTK_WINDOW(it->data));
  }
  g_list_free(all);
  return found;
}

// Unlike the harness's version, this one polls any predicate. It checks the predicate before the
// deadline, so a condition already true returns at once even with a zero limit.
bool spin_until(const std::function<bool()>& condition, int seconds = 20) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!condition()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// The bus, the notification service, the scratch directory and any setup error belong to the whole
// suite. Each test gets a fresh web context, view, window and app.
class WindowPolicies : public ::testing::Test {
 protected:
  // A private session bus with the stand-in notification service, and the
  // default-handler seam pointed at a file; all before GTK touches the bus.
  static void SetUpTestSuite() {
    // Without a display, display_ stays false and every SetUp skips instead of failing.
    if (std::getenv("DISPLAY") == nullptr) return;
    display_ = true;
    // The directory name includes the process id so parallel test processes do not share a bus
    // socket or logs.
    dir_ = fs::temp_directory_path() / ("qm-window-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // These environment variables must be set before dbus-daemon starts and before GLib or GTK
    // first connects to the session bus, or they would connect to the user's real bus.
    const std::string address = "unix:path=" + (dir_ / "bus").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("QUILLMERE_DEFAULT_HANDLER_LOG", opened_log().c_str(), 1);
    // The daemon is ready only once its socket file appears. Its log goes into the error message
    // if that takes more than 10 seconds.
    bus_ = new Child({"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + address},
                     testing::environment_with({}), (dir_ / "bus.log").string());
    if (!spin_until([] { return fs::exists(dir_ / "bus"); }, 10)) {
      setup_error_ = "the private session bus did not start: " + read_text(dir_ / "bus.log");
      return;
    }
    // The service script is passed the file where it appends one JSON line per notice it receives.
    service_ = new Child({"/usr/bin/python3", QM_NOTIFICATION_SERVICE, notices_log().string()},
                         testing::environment_with({}), (dir_ / "service.log").string());
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
      setup_error_ = "cannot connect to the private session bus";
      return;
    }
    // Each poll asks the bus whether the notifications name has an owner, with a 1 s call timeout.
    // A failed call counts as "not yet", so polling continues until the 20 s limit.
    service_ready_ = spin_until([bus] {
      GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner",
                                                    g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
                                                    nullptr);
      gboolean owned = FALSE;
      if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
      }
      return owned != FALSE;
    });
    // Setup errors are stored, not thrown. SetUp then fails each test with this message.
    if (!service_ready_) setup_error_ = "the stand-in notification service did not start: " +
                                        read_text(dir_ / "service.log");
    // The connection is kept for the notice test, which calls the service's Click method on it.
    bus_conn_ = bus;
    if (!gtk_init_check(nullptr, nullptr)) setup_error_ = "cannot open the display";
  }

  static void TearDownTestSuite() {
    delete service_;
    delete bus_;
    // The directory is empty only when no display was found, so nothing was created.
    if (!dir_.empty()) testing::remove_scratch(dir_);
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "needs an X display (scripts/test.sh runs ctest under xvfb-run)";
    ASSERT_EQ(setup_error_, "");
    // Each test starts with no default-handler log, so the log holds only that test's own
    // openings.
    fs::remove(opened_log());
    // Page data in this run's own directory, as the program keeps it.
    const std::string data = (dir_ / "data").string(), cache = (dir_ / "cache").string();
    // Page data goes under this run's directory so tests never touch the user's own storage. The
    // context is created with this manager, so the local reference is dropped at once.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // The scheme and the seeded notification permissions go on the context before any view uses
    // it. That way the first page load already sees them.
    register_asset_scheme(context);
    seed_notification_permissions(context);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    // The app learns its main window before the policies are applied, because the policies are
    // given the app and open child windows for this window.
    window_ = new MainWindow(view_);
    app_.set_main_window(window_);
    apply_view_policies(view_, app_);
    // WebKit's stand-in camera and microphone.
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view_), TRUE);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
  }

  void open_page(const std::string& url, const std::string& html = "<!DOCTYPE html><p>page</p>") {
    ASSERT_TRUE(testing::open_page(view_, url, html)) << "loading " << url;
  }
  std::string run(const std::string& body) { return testing::run_script(view_, body); }

  static fs::path opened_log() { return dir_ / "opened.txt"; }
  static fs::path notices_log() { return dir_ / "notices.jsonl"; }

  static inline fs::path dir_;
  static inline Child* bus_ = nullptr;
  static inline Child* service_ = nullptr;
  static inline GDBusConnection* bus_conn_ = nullptr;
  static inline bool service_ready_ = false;
  static inline bool display_ = false;
  static inline std::string setup_error_;
  WebKitWebView* view_ = nullptr;
  MainWindow* window_ = nullptr;
  DesktopApp app_;
};

// Three target=_blank links and three window.open calls without features, including a named
// target, must all reach the default handler, in the same order and as the exact addresses.
TEST_F(WindowPolicies, LinksReachTheDefaultHandlerAndNeverReplaceThePage) {
  open_page(kBundlePage,
            "<!DOCTYPE html>"
            "<a id='doc' href='https://files.example.com/price-list.pdf' target='_blank'>doc</a>"
            "<a id='mail' href='mailto:ann@example.com?subject=Hi' target='_blank'>mail</a>"
            "<a id='tel' href='tel:+15551234567' target='_blank'>call</a>");
  run("document.getElementById('doc').click();");
  run("document.getElementById('mail').click();");
  run("document.getElementById('tel').click();");
  // A script's window.open of a new tab (no pop-up features), as "Forgot
  // password?" and the message buttons do.
  run("window.open('https://app.example.com/forgot', '_blank');");
  run("window.open('https://app.example.com/help', '_blank', 'noopener,noreferrer');");
  run("window.open('https://app.example.com/buy', 'checkout');");
  const std::vector<std::string> expected = {"https://files.example.com/price-list.pdf",
                                             "mailto:ann@example.com?subject=Hi", "tel:+15551234567",
                                             "https://app.example.com/forgot", "https://app.example.com/help",
                                             "https://app.example.com/buy"};
  // First wait for enough lines, then compare, so a slow handler is not mistaken for a wrong one.
  EXPECT_TRUE(spin_until([&] { return lines_of(opened_log()).size() >= expected.size(); }))
      << read_text(opened_log());
  EXPECT_EQ(lines_of(opened_log()), expected);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), kBundlePage);
  EXPECT_TRUE(popups().empty());
}

// Two unsafe links and three unsafe window.open calls, two of them with pop-up features, must open
// nothing. The javascript: pop-up would set the opener's title if it ever ran.
TEST_F(WindowPolicies, UnsafeAddressesOpenNothing) {
  open_page(config::live_url(), "<!DOCTYPE html><a id='js' href='javascript:void(0)' target='_blank'>x</a>"
                                "<a id='file' href='file:///etc/hostname' target='_blank'>f</a>");
  run("document.getElementById('js').click();");
  run("document.getElementById('file').click();");
  run("window.open('javascript:opener.document.title=\"owned\"', 'gmailLogin', 'width=500,height=600');");
  run("window.open('data:text/html,<p>hi', 'o365Login', 'width=500,height=600');");
  run("window.open('steam://run/1', '_blank');");
  // A last, ordinary link: once it has arrived, every request before it has
  // been decided.
  run("window.open('https://example.com/last', '_blank');");
  EXPECT_TRUE(spin_until([&] { return !lines_of(opened_log()).empty(); }));
  EXPECT_EQ(lines_of(opened_log()), std::vector<std::string>{"https://example.com/last"});
  EXPECT_TRUE(popups().empty());
  // An empty title comes back as the JSON string "", which proves the javascript: address never
  // ran against this page.
  EXPECT_EQ(run("return document.title;"), "\"\"");
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), config::live_url());
}

TEST_F(WindowPolicies, APopUpWithAnOpenerOpensAChildWindowThatPostsBackAndClosesWhenDone) {
  // The provider's page of a sign-in flow, on a loopback server: it reports
  // back to its opener and closes when the opener says the flow is done.
  const fs::path site = dir_ / "site";
  fs::create_directories(site);
  // When the page loads in the child window, it posts one message to its opener. It closes itself
  // when the opener sends 'done'.
  std::ofstream(site / "flow.html")
      << "<!DOCTYPE html><title>Sign in</title><script>"
         "window.opener.postMessage({ type: 'chan_added', email: 'ann@example.com' }, '*');"
         "window.addEventListener('message', (e) => { if (e.data === 'done') window.close(); });"
         "</script>";
  const std::uint16_t port = testing::free_port();
  Child server({"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory",
                site.string()},
               testing::environment_with({}), (dir_ / "server.log").string());
  // Waits until the server accepts connections before the page opens the flow against it.
  ASSERT_TRUE(spin_until([port] { return testing::port_open(port); }, 20));

  open_page(kBundlePage);
  const std::string flow = "http://127.0.0.1:" + std::to_string(port) + "/flow.html";
  // Pop-up features from the bundle page make a child window. The opener stores each message it
  // receives as "type email" and keeps a handle to the child.
  run("window.__messages = []; window.addEventListener('message', (e) => window.__messages.push(e.data.type + ' ' + e.data.email));"
      "window.__popup = window.open('" + flow + "', 'gmailLogin', 'location=0,status=0,width=520,height=640');");

  // Exactly one child window, already shown. It must sit over the main window and take its size
  // from the width and height features.
  ASSERT_TRUE(spin_until([] { return popups().size() == 1 && gtk_widget_get_visible(GTK_WIDGET(popups()[0])); }));
  GtkWindow* child = popups()[0];
  EXPECT_EQ(gtk_window_get_transient_for(child), window_->gtk_window());
  int width = 0, height = 0;
  gtk_window_get_default_size(child, &width, &height);
  EXPECT_EQ(width, 520);
  EXPECT_EQ(height, 640);

  std::string messages;
  // "[]" means no message yet; the poll keeps the last answer so a failure shows it.
  EXPECT_TRUE(spin_until([&] { return (messages = run("return window.__messages;")) != "[]"; })) << messages;
  EXPECT_EQ(messages, "[\"chan_added ann@example.com\"]");

  // The child closes itself on 'done'. Then no pop-up window is left, the opener's handle reports
  // closed, and nothing went to the default handler.
  run("window.__popup.postMessage('done', '*');");
  EXPECT_TRUE(spin_until([] { return popups().empty(); }));
  EXPECT_EQ(run("return window.__popup.closed;"), "true");
  EXPECT_FALSE(fs::exists(opened_log())) << read_text(opened_log());
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), kBundlePage);
}

TEST_F(WindowPolicies, NotificationsAreGrantedToTheTwoOriginsOnly) {
  struct Case {
    std::string page;
    std::string at_load, asked;
  };
  // At load, the seeded origins already read "granted" and a foreign one reads "default". Only an
  // explicit request turns the foreign one into "denied".
  const std::vector<Case> cases = {
      {kBundlePage, "granted", "granted"},
      {config::live_url(), "granted", "granted"},
      {kOtherPage, "default", "denied"},
  };
  for (const auto& c : cases) {
    open_page(c.page);
    EXPECT_EQ(run("return Notification.permission;"), "\"" + c.at_load + "\"") << c.page;
    EXPECT_EQ(run("return await Notification.requestPermission();"), "\"" + c.asked + "\"") << c.page;
  }
}

// The service logs the notice's summary and body as it received them. A D-Bus Click on its id must
// show the hidden window again and run the page's onclick exactly once.
TEST_F(WindowPolicies, ANoticeReachesTheDesktopServiceAndItsClickBringsTheWindowBack) {
  open_page(kBundlePage);
  run("window.__clicked = 0;"
      "const notice = new Notification('New message from Ann', { body: 'Is my order on its way?' });"
      "notice.onclick = () => { window.__clicked += 1; };");
  ASSERT_TRUE(spin_until([&] { return !lines_of(notices_log()).empty(); })) << read_text(dir_ / "service.log");
  const std::string notice = lines_of(notices_log()).front();
  EXPECT_NE(notice.find("\"summary\": \"New message from Ann\""), std::string::npos) << notice;
  EXPECT_NE(notice.find("\"body\": \"Is my order on its way?\""), std::string::npos) << notice;

  // The window is away (hidden in the tray); the user clicks the notice.
  window_->hide();
  ASSERT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window_->gtk_window())));
  // stoul reads the digits after the "id" key and stops at the first non-digit, so a line holding
  // "id": 7, gives 7.
  const auto id = static_cast<guint32>(std::stoul(notice.substr(notice.find("\"id\": ") + 6)));
  GVariant* reply = g_dbus_connection_call_sync(bus_conn_, "org.freedesktop.Notifications",
                                                "/org/freedesktop/Notifications", "org.quillmere.TestNotifications",
                                                "Click", g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                5000, nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  EXPECT_TRUE(spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(window_->gtk_window())) != FALSE; }));
  std::string clicked;
  EXPECT_TRUE(spin_until([&] { return (clicked = run("return window.__clicked;")) == "1"; })) << clicked;
}

TEST_F(WindowPolicies, CameraAndMicrophoneForTheTwoOriginsOnly) {
  struct Case {
    std::string page;
    std::string result;
  };
  // With the mock capture devices, a granted request returns both tracks, sorted to
  // ["audio","video"]. A refused one rejects, and its error name is returned instead.
  const std::vector<Case> cases = {
      {kBundlePage, "[\"audio\",\"video\"]"},
      {config::live_url(), "[\"audio\",\"video\"]"},
      {kOtherPage, "\"NotAllowedError\""},
  };
  for (const auto& c : cases) {
    open_page(c.page);
    EXPECT_EQ(run("try {"
                  "  const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: true });"
                  "  const kinds = stream.getTracks().map((t) => t.kind).sort();"
                  "  stream.getTracks().forEach((t) => t.stop());"
                  "  return kinds;"
                  "} catch (e) { return e.name; }"),
              c.result)
        << c.page;
  }
}

}  // namespace
}  // namespace qm::linux_host
