// The host bridge's command groups through a real WebKitGTK view (under X):
// one command of each group from a permitted page, events both ways, and
// nothing for a page of another origin.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/tray_menu.h"
#include "platform/linux/app_shell.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/host_bridge.h"
#include "platform/linux/tray_indicator.h"
#include "text_files.h"
#include "web_view_harness.h"

namespace qm::linux_host {
namespace {

namespace fs = std::filesystem;

// Private XDG directories for the whole test program, set before GLib first
// reads them, so that resolved directories are known and the tray's icon
// files land in a scratch directory.
class PrivateDirectories : public ::testing::Environment {
 public:
  // A per-process root keeps concurrent test programs apart. Overwriting the XDG variables before
  // GLib reads them fixes where the data, cache and config directories resolve.
  void SetUp() override {
    root = fs::temp_directory_path() / ("qm-bridge-groups-" + std::to_string(::getpid()));
    fs::create_directories(root);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      setenv(name, (root / name).c_str(), 1);
    }
  }
  // Removes the scratch tree once all tests have run.
  void TearDown() override { qm::testing::remove_scratch(root); }
  // Static, so tests can build the directories they expect to see from it.
  static inline fs::path root;
};
// A namespace-scope initialiser, so the environment is registered before main runs and Google Test
// takes ownership of the object.
const auto* const kDirectories = ::testing::AddGlobalTestEnvironment(new PrivateDirectories);

// The page served by the application's asset scheme; the bridge is expected to serve pages with
// this origin.
std::string embedded_page() { return std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/groups.html"; }

class BridgeGroups : public ::testing::Test {
 protected:
  // Checked once for the whole suite; `gtk_init_check` returns false without a display instead of
  // aborting.
  static void SetUpTestSuite() { display_ = std::getenv("DISPLAY") != nullptr && gtk_init_check(nullptr, nullptr); }

  // Without a display every test is skipped rather than failed.
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "needs an X display (scripts/test.sh runs ctest under xvfb-run)";
    // An ephemeral context keeps storage out of the scratch directories. Registering the asset
    // scheme lets the embedded page load.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    register_asset_scheme(context);
    // The bridge installs itself on this content manager, so it must be the same one the view is
    // built with.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    // MainWindow puts the view into a GTK window; `TearDown` destroys that window.
    window_ = new MainWindow(view_);
    // The bridge answers a reference; its address is kept so tests can reach the table directly.
    services_ = &install_host_bridge(content, *window_);
    // The view now holds its own references to both objects, so the local ones are released here.
    g_object_unref(content);
    g_object_unref(context);
    open(embedded_page());
  }

  void TearDown() override {
    // Destroying the window takes the view and any installed menu bar with it.
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
  }

  // Loading failure is recorded but the test continues, so later checks report what the page
  // lacks.
  void open(const std::string& url) { EXPECT_TRUE(testing::open_page(view_, url)) << "loading " << url; }

  std::string run(const std::string& body) {
    // Every script sees `host` as the object the bridge exposes; on a page it does not serve,
    // `host` is undefined.
    return testing::run_script(view_, "const host = window.__QUILLMERE_HOST__;" + body);
  }

  // The labels of the items of a GTK menu shell.
  static std::vector<std::string> labels(GtkWidget* shell) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* c = children; c != nullptr; c = c->next) {
      const char* label = GTK_IS_SEPARATOR_MENU_ITEM(c->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
      out.emplace_back(label != nullptr ? label : "");
    }
    g_list_free(children);
    return out;
  }

  // An index past the end yields null through `g_list_nth_data`.
  static GtkWidget* child(GtkWidget* shell, unsigned index) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    auto* found = static_cast<GtkWidget*>(g_list_nth_data(children, index));
    g_list_free(children);
    return found;
  }

  // When the bridge installs a window menu, the window's child becomes a box holding the bar and
  // the view. Without that, there is no bar to return.
  GtkWidget* menu_bar() {
    GtkWidget* top = gtk_bin_get_child(GTK_BIN(window_->gtk_window()));
    if (!GTK_IS_BOX(top)) return nullptr;
    GtkWidget* bar = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(top));
    for (GList* c = children; c != nullptr; c = c->next) {
      if (GTK_IS_MENU_BAR(c->data)) bar = GTK_WIDGET(c->data);
    }
    g_list_free(children);
    return bar;
  }

  // Shared by the whole suite and set once in `SetUpTestSuite`.
  static inline bool display_ = false;
  WebKitWebView* view_ = nullptr;
  MainWindow* window_ = nullptr;
  BridgeServices* services_ = nullptr;
};

TEST_F(BridgeGroups, PathsResolveTheApplicationsDirectoriesAndJoinText) {
  // The expected path comes from the private XDG data directory set by the environment, followed
  // by the application id.
  const std::string data = (PrivateDirectories::root / "XDG_DATA_HOME" / "io.quillmere.desktop").string();
  EXPECT_EQ(run("return await host.invoke('path.resolve_directory', { directory: 'app_data' });"), "\"" + data + "\"");
  EXPECT_EQ(run("return await host.invoke('path.join', { paths: ['/a/b', '../c', 'd.txt'] });"), "\"/a/c/d.txt\"");
  // The page receives the error as an exception whose message carries the command name and the
  // refused value.
  EXPECT_EQ(run("try { await host.invoke('path.resolve_directory', { directory: '/etc' }); return 'ran'; }"
                "catch (e) { return e.message; }"),
            "\"path.resolve_directory: unknown directory `/etc`\"");
}

TEST_F(BridgeGroups, EventsEmittedByThePageOrTheHostReachThePagesListeners) {
  // Three listeners share one name. The third resolves only on the second emit, so the result is
  // `seen` after both emits. The first listener is stopped between the emits, so only `second`
  // records n = 2.
  EXPECT_EQ(run("window.seen = [];"
                "window.stopFirst = await host.listen('chat:opened', (e) => seen.push(['first', e.payload]));"
                "await host.listen('chat:opened', (e) => seen.push(['second', e.payload]));"
                "window.second = new Promise((resolve) => host.listen('chat:opened', (e) => {"
                "  if (e.payload.n === 2) resolve(seen);"
                "}));"
                "await host.emit('chat:opened', { n: 1 });"
                "await stopFirst();"
                "await host.emitTo('main', 'chat:opened', { n: 2 });"
                "return await window.second;"),
            R"([["first",{"n":1}],["second",{"n":1}],["second",{"n":2}]])");

  // The host's own events: the page's script gets them before anything it
  // is asked to run later.
  EXPECT_EQ(run("window.news = [];"
                "await host.listen('news', (e) => news.push(e.payload));"
                "return true;"),
            "true");
  // An event raised by the host side goes to the page through the same table.
  services_->table().emit("news", json::Object{{"text", "hello"}});
  // The next script already sees the event, because host events are queued to the page before
  // later scripts run.
  EXPECT_EQ(run("return news;"), R"([{"text":"hello"}])");

  // A new page of another origin gets nothing the last page listened to,
  // even when it speaks the event protocol itself.
  open("https://evil.example/");
  // `host` must be absent on the foreign page. The raw DOM listener tests whether host events
  // still reach it through the relay's event name.
  EXPECT_EQ(run("window.leaked = [];"
                "document.addEventListener('quillmere-host-event', (e) => leaked.push(e.detail));"
                "return typeof host;"),
            "\"undefined\"");
  // The listener on the previous page was not carried over, so nothing is delivered.
  services_->table().emit("news", json::Object{{"text", "secret"}});
  EXPECT_EQ(run("return leaked;"), "[]");
}

TEST_F(BridgeGroups, WebViewQueriesAndTheDeveloperTools) {
  // The view fills the window, so `webview.size` matches `window.inner_size`. The width must also
  // be positive.
  EXPECT_EQ(run("const [view, inner] = [await host.invoke('webview.size'), await host.invoke('window.inner_size')];"
                "return view.width === inner.width && view.height === inner.height && view.width > 0;"),
            "true");
  // The inspector has an attached web view only while the developer tools are open.
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  EXPECT_EQ(run("return await host.invoke('webview.toggle_devtools');"), "true");
  EXPECT_NE(webkit_web_inspector_get_web_view(inspector), nullptr);
  EXPECT_EQ(run("return await host.invoke('webview.toggle_devtools');"), "false");
  EXPECT_EQ(webkit_web_inspector_get_web_view(inspector), nullptr);
  // A single view, labelled main, inside the main window.
  EXPECT_EQ(run("return (await host.invoke('webview.list')).map((v) => v.label + '/' + v.window_label);"),
            R"(["main/main"])");
}

TEST_F(BridgeGroups, ImagesDecodeBytesTheyAreGivenAndResourcesClose) {
  // A 2x1 PNG drawn by the page itself: red, then blue.
  EXPECT_EQ(run("const canvas = document.createElement('canvas');"
                "canvas.width = 2; canvas.height = 1;"
                "const g = canvas.getContext('2d');"
                "g.fillStyle = 'rgb(255,0,0)'; g.fillRect(0, 0, 1, 1);"
                "g.fillStyle = 'rgb(0,0,255)'; g.fillRect(1, 0, 1, 1);"
                "const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));"
                "const rid = await host.invoke('image.from_bytes', { bytes: new Uint8Array(await png.arrayBuffer()) });"
                "const size = await host.invoke('image.size', { rid });"
                "const answer = [size.width, size.height, await host.invoke('image.rgba', { rid })];"
                "await host.invoke('resources.close', { rid });"
                "try { await host.invoke('image.size', { rid }); } catch (e) { answer.push(e.message.includes('unknown resource id')); }"
                "return answer;"),
            "[2,1,[255,0,0,255,0,0,255,255],true]");
}

TEST_F(BridgeGroups, AWindowMenuShowsAboveThePageAndReportsClicksToIt) {
  // A File submenu with a check item, a separator and a normal item with an accelerator. The
  // listener promise is created before installation so no click is missed.
  EXPECT_EQ(run("const { rid } = await host.invoke('menu.new', { items: [{ kind: 'submenu', text: 'File', items: ["
                "  { kind: 'check', id: 'mute', text: 'Mute' }, { kind: 'predefined', item: 'separator' },"
                "  { id: 'sync', text: 'Sync', accelerator: 'CmdOrCtrl+R' }] }] });"
                "window.clicked = new Promise((resolve) => host.listen('menu-item-click', (e) => resolve(e.payload)));"
                "await host.invoke('menu.set_as_window_menu', { rid });"
                "return true;"),
            "true");
  // Installation must have put a real GTK menu bar into the window.
  GtkWidget* bar = menu_bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(labels(bar), std::vector<std::string>{"File"});
  // The top item's submenu holds the three items in the order the page gave them.
  GtkWidget* file = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child(bar, 0)));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(labels(file), (std::vector<std::string>{"Mute", "-", "Sync"}));

  // Activating the check item toggles it, so the click reports checked true.
  gtk_menu_item_activate(GTK_MENU_ITEM(child(file, 0)));
  EXPECT_EQ(run("const { id, checked } = await window.clicked; return [id, checked];"), R"(["mute",true])");

  // The item's key combination chooses it too.
  EXPECT_EQ(run("window.synced = new Promise((resolve) => host.listen('menu-item-click', (e) => {"
                "  if (e.payload.id === 'sync') resolve(e.payload.id);"
                "})); return true;"),
            "true");
  // On this platform CmdOrCtrl+R is bound to Control+R in the window's accelerator group, and
  // triggering it sends a click for `sync`.
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window_->gtk_window()), GDK_KEY_r, GDK_CONTROL_MASK));
  EXPECT_EQ(run("return await window.synced;"), "\"sync\"");
  // The page still runs in the view that moved below the menu bar.
  EXPECT_EQ(run("return location.href;"), "\"" + embedded_page() + "\"");
}

// A popup menu is attached to the view widget, so it can be found from the view.
TEST_F(BridgeGroups, APopUpMenuOpensOverTheView) {
  EXPECT_EQ(run("const { rid } = await host.invoke('menu.new', { items: [{ text: 'Reply' }, { text: 'Forward' }] });"
                "await host.invoke('menu.popup', { rid, at: { x: 20, y: 30 } });"
                "return true;"),
            "true");
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(view_));
  ASSERT_EQ(g_list_length(menus), 1u);
  GtkWidget* menu = GTK_WIDGET(menus->data);
  EXPECT_EQ(labels(menu), (std::vector<std::string>{"Reply", "Forward"}));
  EXPECT_TRUE(gtk_widget_get_visible(menu));
  // Closed, it goes away.
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
  bool gone = false;
  const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!gone && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, FALSE);
    gone = gtk_menu_get_for_attach_widget(GTK_WIDGET(view_)) == nullptr;
  }
  EXPECT_TRUE(gone);
}

TEST_F(BridgeGroups, TheTrayIsFoundByIdAndTakesThePagesTitleAndMenu) {
  // The tray is built once per process; `app` is static, so it outlives this test together with
  // the tray built from it.
  if (built_tray() == nullptr) {
    static DesktopApp app;
    app.set_main_window(window_);
    // `build_tray` answering no value means the tray was built without error.
    ASSERT_EQ(build_tray(app, false, std::make_shared<ModeFlags>(), [](bool) {}), std::nullopt);
  }
  AppIndicator* indicator = built_tray()->indicator;
  // An id other than the application's finds no tray and answers null.
  EXPECT_EQ(run("return await host.invoke('tray.get_by_id', { id: 'someone-else' });"), "null");
  EXPECT_EQ(run("window.tray = await host.invoke('tray.get_by_id', { id: 'io.quillmere.desktop' });"
                "await host.invoke('tray.set_title', { rid: tray, title: '3 new' });"
                "const { rid } = await host.invoke('menu.new', { items: [{ text: 'Page item' }] });"
                "await host.invoke('tray.set_menu', { rid: tray, menu: rid });"
                "return typeof tray;"),
            "\"number\"");
  // The page's title and menu are shown on the indicator itself.
  EXPECT_STREQ(app_indicator_get_title(indicator), "3 new");
  EXPECT_EQ(labels(GTK_WIDGET(app_indicator_get_menu(indicator))), std::vector<std::string>{"Page item"});

  // A page-made icon is written as a PNG into the directory the page chose
  // inside the application's cache, and the indicator shows it by name.
  const fs::path icons = PrivateDirectories::root / "XDG_CACHE_HOME" / "io.quillmere.desktop" / "page-icons";
  // The temporary directory is set inside the private cache before the icon is set, so the PNG is
  // written there. The later `/tmp` request is refused.
  EXPECT_EQ(run("const rid = await host.invoke('image.new', { width: 1, height: 1, rgba: [10, 20, 30, 255] });"
                "await host.invoke('tray.set_temp_dir_path', { rid: tray, path: '" + icons.string() + "' });"
                "await host.invoke('tray.set_icon', { rid: tray, icon: rid });"
                "try { await host.invoke('tray.set_temp_dir_path', { rid: tray, path: '/tmp' }); return 'ran'; }"
                "catch (e) { return e.message.includes('must be inside'); }"),
            "true");
  // The indicator names the icon without an extension and looks it up in its theme path. That path
  // must be the page's chosen directory.
  const std::string icon_name = app_indicator_get_icon(indicator);
  EXPECT_EQ(std::string(app_indicator_get_icon_theme_path(indicator)), icons.string());
  GdkPixbuf* written = gdk_pixbuf_new_from_file((icons / (icon_name + ".png")).c_str(), nullptr);
  ASSERT_NE(written, nullptr) << icon_name;
  // The first pixel's RGB is compared with the bytes the page gave.
  const guint8* pixel = gdk_pixbuf_read_pixels(written);
  EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{10, 20, 30}));
  g_object_unref(written);

  // Taking the page's menu away brings the host's own back.
  EXPECT_EQ(run("await host.invoke('tray.set_menu', { rid: tray, menu: null });"
                "await host.invoke('tray.set_title', { rid: tray, title: null }); return true;"),
            "true");
  // With the page's menu gone, the indicator shows the host's own menu again, whose last item
  // quits.
  EXPECT_EQ(labels(GTK_WIDGET(app_indicator_get_menu(indicator))).back(), "Quit Quillmere");
  // A null title restores the host's tooltip text as the indicator title.
  EXPECT_EQ(std::string(app_indicator_get_title(indicator)), std::string(kTrayTooltip));
}

TEST_F(BridgeGroups, APageOfAnotherOriginCannotCallAnyGroup) {
  // Runs on a page of another origin and writes the relay's request events by hand.
  open("https://evil.example/");
  // Speaking the relay's protocol directly: no answer comes for any group.
  EXPECT_EQ(testing::run_script(view_,
                "const replies = [];"
                "document.addEventListener('quillmere-host-reply', (e) => replies.push(e.detail));"
                "const commands = ['path.resolve_directory', 'event.listen', 'webview.size', 'image.new',"
                "  'resources.close', 'menu.new', 'tray.get_by_id'];"
                "commands.forEach((command, i) => document.dispatchEvent(new CustomEvent('quillmere-host-request',"
                "  { detail: JSON.stringify({ id: i + 1, command, args: { directory: 'home', event: 'x' } }) })));"
                "await new Promise((resolve) => setTimeout(resolve, 500));"
                "return [typeof window.__QUILLMERE_HOST__, replies];"),
            R"(["undefined",[]])");
  // No menu bar appeared, so none of those requests reached the menu group.
  EXPECT_EQ(menu_bar(), nullptr);
}

}  // namespace
}  // namespace qm::linux_host
