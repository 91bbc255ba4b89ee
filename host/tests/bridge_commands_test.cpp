// The host bridge's command groups driven through fakes of the system:
// each group's operations, its argument checks and what no group offers.
#include "core/bridge_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "fakes.h"

namespace qm::bridge {
namespace {

using testing::FakeDirectories;
using testing::FakeEventDelivery;
using testing::FakeImageDecoder;
using testing::FakeMenuShell;
using testing::FakeTrays;
using testing::FakeWebViews;

// Each test gets fresh fakes and a fresh table. Members are built in declaration order, so every
// fake already exists when `table` is built over pointers to them. Listeners, resource ids and
// tray state therefore never carry over between tests.
class Commands : public ::testing::Test {
 public:
  Commands() {
    // The fake knows no video directory, so `video` must fail. It knows `picture` only as a
    // relative path, so that must fail too. `data` ends in a slash and `local_data` does not, yet
    // every expected app_* answer below has no doubled slash.
    directories.dirs = {
        {BaseDirectory::home, "/home/ada"},
        {BaseDirectory::config, "/home/ada/.config"},
        {BaseDirectory::data, "/home/ada/.local/share/"},
        {BaseDirectory::local_data, "/home/ada/.local/share"},
        {BaseDirectory::cache, "/home/ada/.cache"},
        {BaseDirectory::download, "/home/ada/Downloads"},
        {BaseDirectory::picture, "relative/Pictures"},
    };
  }

  // The answer as "<json>" or "error: <text>", called from the page `caller`.
  std::string call(const std::string& command, const std::string& args = "null",
                   const std::string& caller = "main") {
    // Malformed test input is recorded as a failure, but the dispatch still runs with a default
    // value instead of aborting the test.
    const auto parsed = json::parse(args);
    EXPECT_TRUE(parsed) << args;
    // The caller's page label goes to the table first, because listeners and resource ids belong
    // to the page that made them.
    const Answer answer = table.dispatch(caller, command, parsed.value_or(json::Value()));
    // Success is dumped back to JSON text, so a string answer arrives quoted: `path.separator`
    // gives the five characters "/" with quotes, not a bare slash.
    return answer.ok ? json::dump(answer.value) : "error: " + answer.error;
  }

  // Runs a command that must succeed and gives its answer.
  std::string ok(const std::string& command, const std::string& args = "null", const std::string& caller = "main") {
    // Any error answer is reported along with the command and its arguments, and the answer is
    // still returned so the caller's own comparison also runs.
    const std::string answer = call(command, args, caller);
    EXPECT_FALSE(answer.starts_with("error:")) << command << " " << args << ": " << answer;
    return answer;
  }

  // Always calls as page `main`. An empty `with` matches every error, because `find("")` returns
  // 0.
  bool fails(const std::string& command, const std::string& args, const std::string& with = "") {
    const std::string answer = call(command, args);
    return answer.starts_with("error: ") && answer.find(with) != std::string::npos;
  }

  // The fakes stand in for the system. They record what the table asked of them (deliveries,
  // popups, refreshes, tray fields), and the tests read those records back.
  FakeDirectories directories;
  FakeEventDelivery events;
  FakeWebViews webviews;
  FakeImageDecoder images;
  FakeMenuShell menus;
  FakeTrays trays;
  // `Services` holds plain pointers, so the table depends on the fakes above outliving it, which
  // declaration order guarantees.
  CommandTable table{Services{&directories, &events, &webviews, &images, &menus, &trays}};
};

// One table row: a command, its arguments as JSON text, and the exact JSON text it must answer.
struct Case {
  std::string command;
  std::string args;
  std::string answer;
};

// Runs every row through `ok`, so a row that errors reports both the error and the mismatched
// answer.
void expect_answers(Commands& fixture, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(fixture.ok(c.command, c.args), c.answer) << c.command << " " << c.args;
  }
}

// `app_*` names append the application id to a base directory, and `app_log` adds a further `logs`
// segment.
TEST_F(Commands, WellKnownDirectoriesComeFromAFixedListOfNames) {
  expect_answers(*this, {
      {"path.resolve_directory", R"({"directory":"home"})", R"("/home/ada")"},
      {"path.resolve_directory", R"({"directory":"download"})", R"("/home/ada/Downloads")"},
      {"path.resolve_directory", R"({"directory":"app_data"})", R"("/home/ada/.local/share/io.quillmere.desktop")"},
      {"path.resolve_directory", R"({"directory":"app_config"})", R"("/home/ada/.config/io.quillmere.desktop")"},
      {"path.resolve_directory", R"({"directory":"app_cache"})", R"("/home/ada/.cache/io.quillmere.desktop")"},
      {"path.resolve_directory", R"({"directory":"app_log"})", R"("/home/ada/.local/share/io.quillmere.desktop/logs")"},
      {"path.resolve_directory", R"({"directory":"font"})", R"("/home/ada/.local/share/fonts")"},
  });
  // A path is not a name; a name the system lacks, or has only as a
  // relative path, is an error rather than a guess.
  EXPECT_TRUE(fails("path.resolve_directory", R"({"directory":"/etc"})", "unknown directory"));
  // A name with `..` in it is looked up as a name and refused; it is never normalised into a path.
  EXPECT_TRUE(fails("path.resolve_directory", R"({"directory":"home/../../etc"})", "unknown directory"));
  // Refused because the fake has no video entry at all.
  EXPECT_TRUE(fails("path.resolve_directory", R"({"directory":"video"})", "no video directory"));
  // Refused because the fake's picture entry is relative; a relative base is an error, not
  // something resolved against the working directory.
  EXPECT_TRUE(fails("path.resolve_directory", R"({"directory":"picture"})", "no picture directory"));
  // The type is checked before any lookup, and the message names the offending field.
  EXPECT_TRUE(fails("path.resolve_directory", R"({"directory":7})", "`directory` must be a string"));
}

// These are pure text operations; nothing here touches the fake directories.
TEST_F(Commands, TextOperationsFollowPosixRules) {
  // Worked example for the second row: a/ + /b// + ./c/ + .. + d. The later leading slash does not
  // restart at the root. The `..` cancels `c`, giving a/b/d. For `/a` followed by ../../.., the
  // `..` steps past the root are dropped and `/` remains. For a relative path such as
  // ../x/../../y, leading `..` steps are kept. A trailing slash survives `normalize`. An `ext`
  // equal to the whole basename is not stripped, since nothing would be left. A leading dot, as in
  // .profile, is not an extension, and neither is a dot in a directory part.
  expect_answers(*this, {
      {"path.join", R"({"paths":["/home/ada","Downloads","report.pdf"]})", R"("/home/ada/Downloads/report.pdf")"},
      {"path.join", R"({"paths":["a/","/b//","./c/","..","d"]})", R"("a/b/d")"},
      {"path.join", R"({"paths":["/a","../../.."]})", R"("/")"},
      {"path.join", R"({"paths":["",""]})", R"(".")"},
      {"path.join", R"({"paths":[]})", R"(".")"},
      {"path.normalize", R"({"path":"/a/./b/../c/"})", R"("/a/c/")"},
      {"path.normalize", R"({"path":"../x/../../y"})", R"("../../y")"},
      {"path.normalize", R"({"path":"//a//b"})", R"("/a/b")"},
      {"path.normalize", R"({"path":""})", R"(".")"},
      {"path.basename", R"({"path":"/a/b/report.pdf"})", R"("report.pdf")"},
      {"path.basename", R"({"path":"/a/b/report.pdf","ext":".pdf"})", R"("report")"},
      {"path.basename", R"({"path":"/a/b/.pdf","ext":".pdf"})", R"(".pdf")"},
      {"path.basename", R"({"path":"/a/b/"})", R"("b")"},
      {"path.basename", R"({"path":"/"})", R"("")"},
      {"path.dirname", R"({"path":"/a/b/c.txt"})", R"("/a/b")"},
      {"path.dirname", R"({"path":"/a"})", R"("/")"},
      {"path.dirname", R"({"path":"a"})", R"(".")"},
      {"path.dirname", R"({"path":"a//b/"})", R"("a")"},
      {"path.extname", R"({"path":"archive.tar.gz"})", R"(".gz")"},
      {"path.extname", R"({"path":"/home/.profile"})", R"("")"},
      {"path.extname", R"({"path":"/x.d/file"})", R"("")"},
      {"path.extname", R"({"path":"file."})", R"(".")"},
      {"path.is_absolute", R"({"path":"/a"})", "true"},
      {"path.is_absolute", R"({"path":"a/b"})", "false"},
      {"path.separator", "null", R"("/")"},
  });
  // Each element of `paths` is type-checked, so one number fails the whole join.
  EXPECT_TRUE(fails("path.join", R"({"paths":["a",1]})", "must hold strings"));
  // A string with an embedded NUL counts as not a string here and gets the same message as the
  // number above.
  EXPECT_TRUE(fails("path.join", R"({"paths":["a\u0000b"]})", "must hold strings"));
  // For a single path the NUL is named in the error itself.
  EXPECT_TRUE(fails("path.normalize", R"({"path":"/a\u0000/b"})", "NUL"));
  EXPECT_TRUE(fails("path.basename", R"({})", "`path` must be a string"));
}

// `event.listen` answers with a listener id, which is a JSON number, so it can be spliced straight
// into later argument text.
TEST_F(Commands, EventsReachTheListenersOfTheirNameAndTarget) {
  const std::string first = ok("event.listen", R"({"event":"chat:opened"})");
  const std::string second = ok("event.listen", R"({"event":"chat:opened"})");
  const std::string other = ok("event.listen", R"({"event":"other"})");
  // Same event name, but registered from page `second`.
  const std::string elsewhere = ok("event.listen", R"({"event":"chat:opened"})", "second");
  // Two listeners on one page for one name still get distinct ids.
  EXPECT_NE(first, second);

  // An emit reaches listeners of that name on every page, not just the emitter's, in registration
  // order. Each delivery carries the receiving listener's own id, and a fake record reads "<page>
  // <json>". The `other` listener gets nothing.
  ok("event.emit", R"({"event":"chat:opened","payload":{"id":7}})");
  EXPECT_EQ(events.delivered,
            (std::vector<std::string>{"main {\"event\":\"chat:opened\",\"id\":" + first + ",\"payload\":{\"id\":7}}",
                                      "main {\"event\":\"chat:opened\",\"id\":" + second + ",\"payload\":{\"id\":7}}",
                                      "second {\"event\":\"chat:opened\",\"id\":" + elsewhere +
                                          ",\"payload\":{\"id\":7}}"}));

  events.delivered.clear();
  // `emit_to` reaches only the target page. An omitted payload is delivered as null.
  ok("event.emit_to", R"({"target":"second","event":"chat:opened"})");
  EXPECT_EQ(events.delivered, (std::vector<std::string>{"second {\"event\":\"chat:opened\",\"id\":" + elsewhere +
                                                        ",\"payload\":null}"}));

  // Unlisten removes only the page's own listener of that name.
  events.delivered.clear();
  // Main's first listener is removed.
  ok("event.unlisten", R"({"event":"chat:opened","id":)" + first + "}");
  // The id belongs to page `second`. The call still succeeds, but nothing is removed.
  ok("event.unlisten", R"({"event":"chat:opened","id":)" + elsewhere + "}");  // not main's own
  // A mismatched name also succeeds without removing anything, so main's second listener stays.
  ok("event.unlisten", R"({"event":"wrong-name","id":)" + second + "}");
  ok("event.emit", R"({"event":"chat:opened"})");
  // The two survivors are main's `second` listener and the listener from page `second`.
  EXPECT_EQ(events.delivered.size(), 2u);

  // A page that goes away takes its listeners with it.
  events.delivered.clear();
  // Drops every listener registered by `main`, including its `other` listener. That is why
  // emitting `other` below delivers nothing.
  table.page_gone("main");
  ok("event.emit", R"({"event":"chat:opened"})");
  ok("event.emit", R"({"event":"other"})");
  EXPECT_EQ(events.delivered, (std::vector<std::string>{"second {\"event\":\"chat:opened\",\"id\":" + elsewhere +
                                                        ",\"payload\":null}"}));
  (void)other;
}

// Both listen and emit must refuse each bad name: empty, containing a space, containing angle
// brackets, non-ASCII, not a string, and missing.
TEST_F(Commands, EventNamesAndTargetsAreChecked) {
  for (const char* bad : {R"({"event":""})", R"({"event":"a b"})", R"({"event":"<x>"})", R"({"event":"é"})",
                          R"({"event":3})", R"({})"}) {
    EXPECT_TRUE(fails("event.listen", bad)) << bad;
    EXPECT_TRUE(fails("event.emit", bad)) << bad;
  }
  // The target page label of `emit_to` is checked separately from the event name.
  EXPECT_TRUE(fails("event.emit_to", R"({"target":"","event":"x"})", "must not be empty"));
  // A negative id is refused, and the message names `id`.
  EXPECT_TRUE(fails("event.unlisten", R"({"event":"x","id":-1})", "`id`"));
  // Colons, slashes, underscores, digits and hyphens are all allowed in names.
  for (const char* good : {"a", "quillmere:presence", "app/ready_2", "x-y"}) EXPECT_TRUE(is_valid_event_name(good));
}

// With no `label`, each query uses the `main` view. Sizes and positions are whatever the fake web
// views report.
TEST_F(Commands, WebViewQueries) {
  EXPECT_EQ(ok("webview.list"), R"([{"label":"main","window_label":"main"}])");
  EXPECT_EQ(ok("webview.size"), R"({"width":2560,"height":1632})");
  EXPECT_EQ(ok("webview.position", R"({"label":"main"})"), R"({"x":0,"y":24})");
  // Each toggle answers the new state: open first, then closed.
  EXPECT_EQ(ok("webview.toggle_devtools"), "true");
  EXPECT_EQ(ok("webview.toggle_devtools"), "false");
  EXPECT_TRUE(fails("webview.size", R"({"label":"other"})", "no web view `other`"));
  // With no bounds, position cannot be computed, and the query fails instead of inventing a value.
  webviews.view_bounds.reset();
  EXPECT_TRUE(fails("webview.position", "null", "has no size yet"));
}

// Each image command answers a resource id number that later commands take as `rid`.
TEST_F(Commands, ImagesFromPixelsBytesAndFilesReadBackAsPixelsAndSize) {
  const std::string pixels = ok("image.new", R"({"width":2,"height":1,"rgba":[255,0,0,255, 0,0,255,128]})");
  EXPECT_EQ(ok("image.size", R"({"rid":)" + pixels + "}"), R"({"width":2,"height":1})");
  // Pixels come back exactly as given, flattened as RGBA bytes.
  EXPECT_EQ(ok("image.rgba", R"({"rid":)" + pixels + "}"), "[255,0,0,255,0,0,255,128]");

  // "IMG 2 2" in bytes: the fake decoder's image format.
  const std::string decoded = ok("image.from_bytes", R"({"bytes":[73,77,71,32,50,32,50]})");
  // The fake decoder makes pixel i the grey value i with alpha 255. For 2x2 that is four pixels,
  // 16 bytes.
  EXPECT_EQ(ok("image.size", R"({"rid":)" + decoded + "}"), R"({"width":2,"height":2})");
  EXPECT_EQ(ok("image.rgba", R"({"rid":)" + decoded + "}"), "[0,0,0,255,1,1,1,255,2,2,2,255,3,3,3,255]");

  // The fake serves a file from this path-keyed map; a path not in the map has no image.
  images.files["/home/ada/Pictures/a.png"] = "IMG 3 1";
  const std::string file = ok("image.from_path", R"({"path":"/home/ada/Pictures/a.png"})");
  EXPECT_EQ(ok("image.size", R"({"rid":)" + file + "}"), R"({"width":3,"height":1})");
  // All three creations get separate ids.
  EXPECT_NE(pixels, decoded);
  EXPECT_NE(decoded, file);
}

TEST_F(Commands, ImageArgumentsAreChecked) {
  // A 2x2 image needs 2 * 2 * 4 = 16 bytes, and the message states both the needed and the given
  // count.
  EXPECT_TRUE(fails("image.new", R"({"width":2,"height":2,"rgba":[1,2,3,4]})", "16 bytes, not 4"));
  // A zero width is refused outright rather than producing an empty image.
  EXPECT_TRUE(fails("image.new", R"({"width":0,"height":1,"rgba":[]})", "`width`"));
  // Dimensions must be integers.
  EXPECT_TRUE(fails("image.new", R"({"width":1.5,"height":1,"rgba":[1,2,3,4]})", "`width`"));
  // Every byte must lie in 0..255; both 256 and -1 are refused.
  EXPECT_TRUE(fails("image.new", R"({"width":1,"height":1,"rgba":[1,2,3,256]})", "bytes"));
  EXPECT_TRUE(fails("image.new", R"({"width":1,"height":1,"rgba":[1,2,3,-1]})", "bytes"));
  // A 65536x65536 image would need 2^34 bytes. It is refused on the width, before any byte count
  // is compared.
  EXPECT_TRUE(fails("image.new", R"({"width":65536,"height":65536,"rgba":[]})", "`width`"));
  EXPECT_TRUE(fails("image.from_bytes", R"({"bytes":[1,2,3]})", "not an image"));
  // Bytes must be a JSON array of numbers; a string is not accepted in its place.
  EXPECT_TRUE(fails("image.from_bytes", R"({"bytes":"SU1H"})", "`bytes` must be an array"));
  // Relative paths are refused before the decoder is asked.
  EXPECT_TRUE(fails("image.from_path", R"({"path":"Pictures/a.png"})", "must be absolute"));
  EXPECT_TRUE(fails("image.from_path", R"({"path":"/nowhere.png"})", "no image"));
  EXPECT_TRUE(fails("image.size", R"({"rid":99})", "unknown resource id 99"));
  // A rid given as a string is refused even when its text is a number.
  EXPECT_TRUE(fails("image.size", R"({"rid":"1"})", "`rid`"));
}

// Resource ids are scoped to the page that created them.
TEST_F(Commands, ResourcesAreClosedAndPrivateToTheirPage) {
  const std::string image = ok("image.new", R"({"width":1,"height":1,"rgba":[1,2,3,4]})");
  const std::string rid = R"({"rid":)" + image + "}";
  // For another page the id is unknown, with the same message as an id that was never issued.
  EXPECT_EQ(call("image.size", rid, "second"), "error: image.size: unknown resource id " + image);
  // Another page can neither use the id nor close it.
  EXPECT_EQ(call("resources.close", rid, "second"), "error: resources.close: unknown resource id " + image);
  // A successful close answers null.
  EXPECT_EQ(ok("resources.close", rid), "null");
  EXPECT_TRUE(fails("image.size", rid, "unknown resource id"));
  // A second close of the same id fails.
  EXPECT_TRUE(fails("resources.close", rid, "unknown resource id"));

  // A page that goes away loses its ids.
  const std::string other = ok("image.new", R"({"width":1,"height":1,"rgba":[1,2,3,4]})");
  // `page_gone` releases every id that page held, without any explicit close.
  table.page_gone("main");
  EXPECT_TRUE(fails("image.size", R"({"rid":)" + other + "}", "unknown resource id"));
}

// Pulls `rid` out of a `menu.new` answer and returns it as JSON text. It returns the word none
// when the answer does not parse or has no rid. Text built from that word is then invalid JSON, so
// the `call` check fails loudly.
std::string rid_of(const std::string& created) {
  const auto value = json::parse(created);
  return value && value->find("rid") ? json::dump(*value->find("rid")) : "none";
}

TEST_F(Commands, MenusAreBuiltListedAndChanged) {
  // `kind` defaults to normal. The untitled predefined separator is later listed under the
  // generated id item-2.
  const std::string menu = rid_of(ok("menu.new", R"({"items":[
      {"id":"open","text":"Open","accelerator":"CmdOrCtrl+O"},
      {"kind":"check","id":"mute","text":"Mute","checked":true},
      {"kind":"predefined","item":"separator"}]})"));
  // A single item made with `menu.new` is not attached to anything until it is appended.
  const std::string quit = rid_of(ok("menu.new", R"({"kind":"normal","id":"quit","text":"Quit"})"));
  const std::string top = rid_of(ok("menu.new", R"({"kind":"normal","id":"top","text":"Top"})"));
  const std::string mid = rid_of(ok("menu.new", R"({"kind":"normal","id":"mid","text":"Middle"})"));
  // Order after appending quit, then prepending top: top, open, mute, separator, quit. Inserting
  // at position 2 puts mid before mute.
  ok("menu.append", R"({"rid":)" + menu + R"(,"items":[)" + quit + "]}");
  ok("menu.prepend", R"({"rid":)" + menu + R"(,"items":[)" + top + "]}");
  ok("menu.insert", R"({"rid":)" + menu + R"(,"items":[)" + mid + R"(],"position":2})");

  const auto listed = json::parse(ok("menu.items", R"({"rid":)" + menu + "}"));
  ASSERT_TRUE(listed && listed->is_array());
  std::vector<std::string> ids;
  // Compares each item as an id:kind pair so that order and kind are checked together.
  for (const auto& item : listed->as_array()) ids.push_back(item.find("id")->as_string() + ":" + item.find("kind")->as_string());
  EXPECT_EQ(ids, (std::vector<std::string>{"top:normal", "open:normal", "mid:normal", "mute:check",
                                           "item-2:predefined", "quit:normal"}));
  // The check item sits at index 3 in the listing and its rid is read from there. It is the same
  // item created inline at build time.
  const std::string mute = json::dump(*listed->as_array()[3].find("rid"));

  EXPECT_EQ(ok("menu.text", R"({"rid":)" + quit + "}"), R"("Quit")");
  ok("menu.set_text", R"({"rid":)" + quit + R"(,"text":"Leave"})");
  EXPECT_EQ(ok("menu.text", R"({"rid":)" + quit + "}"), R"("Leave")");
  EXPECT_EQ(ok("menu.is_enabled", R"({"rid":)" + quit + "}"), "true");
  ok("menu.set_enabled", R"({"rid":)" + quit + R"(,"enabled":false})");
  EXPECT_EQ(ok("menu.is_enabled", R"({"rid":)" + quit + "}"), "false");
  EXPECT_EQ(ok("menu.is_checked", R"({"rid":)" + mute + "}"), "true");
  ok("menu.set_checked", R"({"rid":)" + mute + R"(,"checked":false})");
  EXPECT_EQ(ok("menu.is_checked", R"({"rid":)" + mute + "}"), "false");
  ok("menu.set_accelerator", R"({"rid":)" + quit + R"(,"accelerator":"Ctrl+Q"})");
  // A null accelerator clears it; null is accepted here as well as key text.
  ok("menu.set_accelerator", R"({"rid":)" + quit + R"(,"accelerator":null})");

  // `remove` answers whether the item was there, so a repeat answers false.
  EXPECT_EQ(ok("menu.remove", R"({"rid":)" + menu + R"(,"item":)" + top + "}"), "true");
  EXPECT_EQ(ok("menu.remove", R"({"rid":)" + menu + R"(,"item":)" + top + "}"), "false");
  const std::string open = json::dump(*listed->as_array()[1].find("rid"));
  // With top gone, position 0 now holds open. `remove_at` answers the removed item's rid.
  EXPECT_EQ(ok("menu.remove_at", R"({"rid":)" + menu + R"(,"position":0})"), open);
  // An index past the end answers null instead of failing.
  EXPECT_EQ(ok("menu.remove_at", R"({"rid":)" + menu + R"(,"position":40})"), "null");
  const auto after = json::parse(ok("menu.items", R"({"rid":)" + menu + "}"));
  ASSERT_TRUE(after);
  // The six listed items less the two removed ones leaves four.
  EXPECT_EQ(after->as_array().size(), 4u);
  // Every change after building asks the shell to realise installed menus again.
  EXPECT_EQ(menus.refreshes, 10);
}

TEST_F(Commands, MenuChangesThatMakeNoSenseAreRefused) {
  // With no arguments `menu.new` makes a top-level menu rather than an item.
  const std::string menu = rid_of(ok("menu.new"));
  const std::string sub = rid_of(ok("menu.new", R"({"kind":"submenu","text":"More"})"));
  const std::string inner = rid_of(ok("menu.new", R"({"kind":"submenu","text":"Inner"})"));
  const std::string plain = rid_of(ok("menu.new", R"({"kind":"normal","text":"Plain"})"));
  // The only successful change in this test, and the one refresh checked at the end.
  ok("menu.append", R"({"rid":)" + sub + R"(,"items":[)" + inner + "]}");

  // The reasons are: a cycle (sub already holds inner), an item appended to itself, a top-level
  // menu used as an item, children added to a plain item, a string used where a rid belongs, an
  // insert past the end of the still-empty menu, a check state set on a plain item, an icon set on
  // a plain item, an accelerator text that does not parse, an accelerator set on a submenu, text
  // read from a top-level menu, an unknown kind, a predefined item that is not offered, a checked
  // flag on a normal item, a popup of a plain item, a submenu installed as the app menu, and a
  // window label that does not exist.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"menu.append", R"({"rid":)" + inner + R"(,"items":[)" + sub + "]}"},        // a cycle
      {"menu.append", R"({"rid":)" + sub + R"(,"items":[)" + sub + "]}"},          // itself
      {"menu.append", R"({"rid":)" + sub + R"(,"items":[)" + menu + "]}"},         // a menu as an item
      {"menu.append", R"({"rid":)" + plain + R"(,"items":[)" + inner + "]}"},      // into a plain item
      {"menu.append", R"({"rid":)" + menu + R"(,"items":["x"]})"},
      {"menu.insert", R"({"rid":)" + menu + R"(,"items":[)" + plain + R"(],"position":1})"},
      {"menu.set_checked", R"({"rid":)" + plain + R"(,"checked":true})"},
      {"menu.set_icon", R"({"rid":)" + plain + R"(,"icon":null})"},
      {"menu.set_accelerator", R"({"rid":)" + plain + R"(,"accelerator":"Ctrl+"})"},
      {"menu.set_accelerator", R"({"rid":)" + sub + R"(,"accelerator":"Ctrl+K"})"},
      {"menu.text", R"({"rid":)" + menu + "}"},
      {"menu.new", R"({"kind":"window"})"},
      {"menu.new", R"({"kind":"predefined","item":"close_window"})"},
      {"menu.new", R"({"kind":"normal","checked":true})"},
      {"menu.popup", R"({"rid":)" + plain + "}"},
      {"menu.set_as_app_menu", R"({"rid":)" + sub + "}"},
      {"menu.set_as_window_menu", R"({"rid":)" + menu + R"(,"window":"other"})"},
  };
  // Structured bindings let each refused pair report its own command and arguments.
  for (const auto& [command, args] : refused) EXPECT_TRUE(fails(command, args)) << command << " " << args;
  // A refused change asks the shell for no refresh.
  EXPECT_EQ(menus.refreshes, 1);  // only the one good append
}

TEST_F(Commands, MenusPopUpInstallAndReportClicksToTheirPage) {
  const std::string menu = rid_of(ok("menu.new", R"({"items":[{"kind":"check","id":"mute","text":"Mute"}]})"));
  // Popups are recorded as the page label plus an optional point.
  ok("menu.popup", R"({"rid":)" + menu + R"(,"at":{"x":10,"y":20}})");
  ok("menu.popup", R"({"rid":)" + menu + "}");
  EXPECT_EQ(menus.popups, (std::vector<std::string>{"main at 10,20", "main"}));
  // The same menu object is installed both as main's window menu and as the app menu; the two
  // pointers compare equal below.
  ok("menu.set_as_window_menu", R"({"rid":)" + menu + "}");
  ok("menu.set_as_app_menu", R"({"rid":)" + menu + "}");
  ASSERT_TRUE(menus.window_menus["main"]);
  EXPECT_EQ(menus.window_menus["main"], menus.app_menu);

  const std::string listener = ok("event.listen", R"({"event":"menu-item-click"})");
  // Stands in for the shell reporting a click with the item's new checked state.
  table.menu_item_activated(*menus.app_menu->items[0], true);
  // The click reaches only the page's `menu-item-click` listener. The payload carries the item's
  // id and checked flag.
  EXPECT_EQ(events.delivered, (std::vector<std::string>{"main {\"event\":\"menu-item-click\",\"id\":" + listener +
                                                        ",\"payload\":{\"id\":\"mute\",\"checked\":true}}"}));
  // Wraps the listed rid back into an object so `rid_of` can extract it as text.
  const std::string mute = rid_of(R"({"rid":)" + json::dump(*json::parse(ok("menu.items", R"({"rid":)" + menu + "}"))
                                                                  ->as_array()[0].find("rid")) + "}");
  // The checked state reported by the click is stored on the item, not just forwarded.
  EXPECT_EQ(ok("menu.is_checked", R"({"rid":)" + mute + "}"), "true");
}

// `menu.default` is inspected both through the listing and, after installation, through the fake's
// record of the real items.
TEST_F(Commands, TheDefaultMenuHoldsEditCommandsOnly) {
  const std::string menu = rid_of(ok("menu.default"));
  const auto top = json::parse(ok("menu.items", R"({"rid":)" + menu + "}"));
  // The default holds exactly one top-level entry, the Edit submenu.
  ASSERT_TRUE(top && top->as_array().size() == 1);
  const std::string edit = json::dump(*top->as_array()[0].find("rid"));
  EXPECT_EQ(ok("menu.text", R"({"rid":)" + edit + "}"), R"("Edit")");
  const auto items = json::parse(ok("menu.items", R"({"rid":)" + edit + "}"));
  ASSERT_TRUE(items);
  std::vector<PredefinedItem> kinds;
  // Installed only so the fake exposes the items' predefined kinds, which the listing does not
  // carry.
  ok("menu.set_as_app_menu", R"({"rid":)" + menu + "}");
  for (const auto& item : menus.app_menu->items[0]->items) kinds.push_back(item->predefined);
  EXPECT_EQ(kinds, (std::vector<PredefinedItem>{PredefinedItem::undo, PredefinedItem::redo, PredefinedItem::separator,
                                                PredefinedItem::cut, PredefinedItem::copy, PredefinedItem::paste,
                                                PredefinedItem::select_all}));
  // Item 4 is copy, with the command-or-control flag and key C. The Accelerator fields are:
  // control or command, shift, alt, super, then key.
  EXPECT_EQ(menus.app_menu->items[0]->items[4]->accelerator, (Accelerator{true, false, false, false, "C"}));
}

// Modifier names are matched without regard to case and have aliases: Control, option for alt, esc
// for Escape. Letter keys are upper-cased. `+` can only be written as Plus, so "Ctrl++" is
// refused. An empty key, a modifier alone, an unknown modifier, two keys, F0, F25 and a non-ASCII
// key all give no accelerator.
TEST(MenuAccelerators, ParseModifiersAndOneKey) {
  const std::vector<std::pair<std::string, std::optional<Accelerator>>> cases = {
      {"CmdOrCtrl+Shift+k", Accelerator{true, true, false, false, "K"}},
      {"Control+Alt+Delete", Accelerator{true, false, true, false, "Delete"}},
      {"Super+F12", Accelerator{false, false, false, true, "F12"}},
      {"shift+option+esc", Accelerator{false, true, true, false, "Escape"}},
      {"Ctrl+Plus", Accelerator{true, false, false, false, "Plus"}},
      {"7", Accelerator{false, false, false, false, "7"}},
      {"", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Ctrl++", std::nullopt},
      {"Ctrl", std::nullopt},
      {"Ctrl+Hyper+K", std::nullopt},
      {"Ctrl+K+L", std::nullopt},
      {"F25", std::nullopt},
      {"F0", std::nullopt},
      {"Ctrl+é", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_accelerator(text), expected) << text;
}

TEST_F(Commands, TheTrayIsLookedUpByIdAndChanged) {
  // An unknown tray id answers null instead of an error.
  EXPECT_EQ(ok("tray.get_by_id", R"({"id":"nope"})"), "null");
  // A known id answers a resource id for the tray.
  const std::string tray = ok("tray.get_by_id", R"({"id":"io.quillmere.desktop"})");
  // A bare `"rid":N` fragment, wrapped in braces by each call below.
  const std::string rid = R"("rid":)" + tray;
  const std::string image = ok("image.new", R"({"width":1,"height":1,"rgba":[1,2,3,4]})");
  const std::string menu = rid_of(ok("menu.new", R"({"items":[{"text":"One"}]})"));

  ok("tray.set_icon", "{" + rid + R"(,"icon":)" + image + "}");
  // The image's pixels are handed to the tray as RGBA bytes.
  EXPECT_EQ(trays.icon["io.quillmere.desktop"]->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  ok("tray.set_menu", "{" + rid + R"(,"menu":)" + menu + "}");
  ASSERT_TRUE(trays.menu["io.quillmere.desktop"]);
  EXPECT_EQ(trays.menu["io.quillmere.desktop"]->items[0]->text, "One");
  // A null menu detaches the page's menu from the tray.
  ok("tray.set_menu", "{" + rid + R"(,"menu":null})");
  EXPECT_FALSE(trays.menu["io.quillmere.desktop"]);
  ok("tray.set_title", "{" + rid + R"(,"title":"3 new"})");
  EXPECT_EQ(trays.title["io.quillmere.desktop"], "3 new");
  ok("tray.set_visible", "{" + rid + R"(,"visible":false})");
  EXPECT_FALSE(trays.visible["io.quillmere.desktop"]);
  ok("tray.set_tooltip", "{" + rid + R"(,"tooltip":"Quillmere - 3 new"})");
  ok("tray.set_show_menu_on_left_click", "{" + rid + R"(,"value":false})");
  // Tooltip, left-click and visibility are read back from the state the table keeps for the tray.
  const TrayState* state = table.tray_state("io.quillmere.desktop");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->tooltip, "Quillmere - 3 new");
  EXPECT_FALSE(state->show_menu_on_left_click);
  EXPECT_FALSE(state->visible);

  // A menu's rid where an icon belongs is refused by resource type, and the reverse on the next
  // line.
  EXPECT_TRUE(fails("tray.set_icon", "{" + rid + R"(,"icon":)" + rid_of(R"({"rid":)" + menu + "}") + "}", "not an image"));
  EXPECT_TRUE(fails("tray.set_menu", "{" + rid + R"(,"menu":)" + image + "}", "not a menu"));
  // A missing boolean is refused, and the message names `visible`.
  EXPECT_TRUE(fails("tray.set_visible", "{" + rid + "}", "`visible`"));

  // `remove_by_id` answers whether a tray was removed, so a repeat answers false.
  EXPECT_EQ(ok("tray.remove_by_id", R"({"id":"io.quillmere.desktop"})"), "true");
  EXPECT_EQ(ok("tray.remove_by_id", R"({"id":"io.quillmere.desktop"})"), "false");
  // The tray's rid outlives the tray itself; using it now fails with `is gone` instead of `unknown
  // resource id`.
  EXPECT_TRUE(fails("tray.set_title", "{" + rid + R"(,"title":"x"})", "is gone"));
}

// Only the application cache directory and paths below it are accepted as the tray's icon
// directory.
TEST_F(Commands, TheTrayTemporaryDirectoryStaysInsideTheApplicationCache) {
  const std::string rid = R"({"rid":)" + ok("tray.get_by_id", R"({"id":"io.quillmere.desktop"})");
  const std::string cache = "/home/ada/.cache/io.quillmere.desktop";
  // A trailing slash is dropped in the value handed to the tray.
  ok("tray.set_temp_dir_path", rid + R"(,"path":")" + cache + R"(/tray/"})");
  EXPECT_EQ(trays.temp_dir["io.quillmere.desktop"], cache + "/tray");
  // The cache directory itself counts as inside.
  ok("tray.set_temp_dir_path", rid + R"(,"path":")" + cache + R"("})");
  // Null clears the directory, leaving the tray with no temporary directory.
  ok("tray.set_temp_dir_path", rid + R"(,"path":null})");
  EXPECT_EQ(trays.temp_dir["io.quillmere.desktop"], std::nullopt);
  // Refused in turn: a path outside the cache, a path that climbs out of it through `..`, a
  // sibling sharing the cache path as a text prefix, a relative path, and an empty one.
  for (const std::string& bad : std::vector<std::string>{"/tmp", "/home/ada/.config/autostart", cache + "/../../.config/autostart",
                                cache + "-other/x", "relative/tray", std::string("")}) {
    EXPECT_TRUE(fails("tray.set_temp_dir_path", rid + R"(,"path":")" + bad + R"("})", "must be inside")) << bad;
  }
  // None of the refused paths left a value behind.
  EXPECT_EQ(trays.temp_dir["io.quillmere.desktop"], std::nullopt);
}

TEST_F(Commands, UnknownCommandsBadArgumentsAndWindowChangesAreRefused) {
  // A command with no handler is refused by name, before its arguments are looked at.
  EXPECT_EQ(call("path.rm", R"({"path":"/"})"), "error: unknown host command: path.rm");
  // Arguments must be a JSON object; an array or a bare string is refused with the command's name
  // as prefix.
  EXPECT_EQ(call("path.join", "[\"a\"]"), "error: path.join: arguments must be an object");
  EXPECT_EQ(call("path.join", "\"a\""), "error: path.join: arguments must be an object");
  // No group shows, hides, closes, moves or resizes a window.
  for (const char* command :
       {"window.show", "window.hide", "window.close", "window.destroy", "window.set_size", "window.set_position",
        "window.minimize", "window.maximize", "window.unmaximize", "window.set_fullscreen", "window.center",
        "window.set_focus", "webview.set_size", "webview.set_position", "webview.close", "webview.reparent",
        "tray.new", "menu.set_as_window_menu_for_all", "app.exit", "app.show", "app.hide"}) {
    // Both the table and the bridge's own list must disown each command, so neither side can gain
    // it alone.
    EXPECT_FALSE(table.handles(command)) << command;
    EXPECT_FALSE(is_known_command(command)) << command;
  }
  // Every command the bridge lists for these groups has a handler here,
  // and every handler is listed.
  std::vector<std::string> listed;
  // The two lists are compared in both directions, so a handler that is not listed fails this test
  // as well as a listed command without a handler.
  for (const auto& group : command_groups()) {
    // The host, app and window groups are left out of the comparison with this table.
    if (group.name == "host" || group.name == "app" || group.name == "window") continue;
    for (const auto command : group.commands) listed.emplace_back(command);
  }
  // Sorted because the comparison relies on `table.commands()` returning its names in sorted
  // order.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, table.commands());
}

}  // namespace
}  // namespace qm::bridge
