/*
 * Tests the core auto-start logic using fake environments and a per-test temporary directory. It
 * checks where the disable marker and the XDG log-in entry live, and how the marker's existence
 * decides the stored state. It also checks that set_autostart writes the marker and then calls the
 * log-in hook, and it covers Windows quoting for reg, desktop-entry Exec quoting and UTF-8
 * validation. Environment reads and the System hooks are lambdas, so no real registry, login entry
 * or environment is touched except the temporary files.
 */
#include "core/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "text_files.h"

namespace qm::autostart {
namespace {

namespace fs = std::filesystem;

// The map is moved into the closure, so the returned Getenv owns its data. A name missing from the
// map reads as unset.
Getenv env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

using testing::read_text;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the directory by process id and test name keeps runs and tests apart. Any leftover
    // from an earlier run is removed before it is recreated.
    root_ = fs::temp_directory_path() /
            ("qm-autostart-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST(AutostartPaths, MarkerLivesInTheAppDirectoryOfTheUserConfigRoot) {
  // An absolute XDG_CONFIG_HOME wins. A relative or non-UTF-8 one falls back to HOME/.config. With
  // no usable variables, or a HOME that is not valid UTF-8, there is no path at all.
  const std::vector<std::pair<std::map<std::string, std::string>, std::optional<fs::path>>> cases = {
      {{{"XDG_CONFIG_HOME", "/home/ada/.cfg"}, {"HOME", "/home/ada"}},
       "/home/ada/.cfg/io.quillmere.desktop/autostart_disabled.flag"},
      {{{"HOME", "/home/ada"}}, "/home/ada/.config/io.quillmere.desktop/autostart_disabled.flag"},
      // A relative XDG value is invalid and ignored.
      {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ada"}},
       "/home/ada/.config/io.quillmere.desktop/autostart_disabled.flag"},
      {{{"XDG_CONFIG_HOME", "/bad/\xff"}, {"HOME", "/home/ada"}},
       "/home/ada/.config/io.quillmere.desktop/autostart_disabled.flag"},
      {{}, std::nullopt},
      {{{"HOME", "/home/\xc3("}}, std::nullopt},
  };
  for (const auto& [vars, expected] : cases) EXPECT_EQ(autostart_flag_path(env_of(vars)), expected);
  EXPECT_EQ(xdg_autostart_entry_path(env_of({{"HOME", "/home/ada"}})),
            fs::path("/home/ada/.config/autostart/io.quillmere.desktop.desktop"));
}

// Only existence matters: an empty file, or even a directory, at the marker path turns auto-start
// off. A missing marker, or no marker path at all, reads as on.
TEST_F(TempDir, StoredStateIsOnUnlessSomethingExistsAtTheMarkerPath) {
  const fs::path marker = root_ / "io.quillmere.desktop" / "autostart_disabled.flag";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"no directory", [] {}, true},
      {"directory without marker", [&] { fs::create_directories(marker.parent_path()); }, true},
      {"marker with content",
       [&] {
         fs::create_directories(marker.parent_path());
         std::ofstream(marker) << "disabled";
       },
       false},
      {"empty marker",
       [&] {
         fs::create_directories(marker.parent_path());
         std::ofstream{marker};
       },
       false},
      {"marker is a directory", [&] { fs::create_directories(marker); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the app directory before each case keeps one arrangement from leaking into the
    // next.
    fs::remove_all(root_ / "io.quillmere.desktop");
    c.arrange();
    EXPECT_EQ(is_autostart_enabled(marker), c.enabled);
  }
  EXPECT_TRUE(is_autostart_enabled(std::nullopt));
}

TEST_F(TempDir, SetAutostartWritesTheMarkerThenTheLoginEntry) {
  const fs::path marker = root_ / "io.quillmere.desktop" / "autostart_disabled.flag";
  std::vector<std::string> entries;
  std::optional<std::string> executable = "/opt/Quill mere/quillmere";
  // The hook logs each call as "add" or "delete" plus the path, so the expected list checks the
  // call count, order and argument. The path with a space reaches the hook unquoted.
  const System system{marker, [&] { return executable; },
                      [&](bool on, const std::string& exe) { entries.push_back((on ? "add " : "delete ") + exe); }};

  set_autostart(false, system);
  EXPECT_EQ(read_text(marker), "disabled");
  EXPECT_FALSE(is_autostart_enabled(marker));
  set_autostart(false, system);  // repeated at every start: rewritten, still off
  EXPECT_EQ(read_text(marker), "disabled");
  set_autostart(true, system);
  // Enabling removes the marker file but leaves its directory in place.
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(fs::is_directory(marker.parent_path()));
  set_autostart(true, system);  // absent marker: nothing to delete, no harm
  EXPECT_EQ(entries, (std::vector<std::string>{"delete /opt/Quill mere/quillmere", "delete /opt/Quill mere/quillmere",
                                               "add /opt/Quill mere/quillmere", "add /opt/Quill mere/quillmere"}));

  // Without an executable path (or a non-UTF-8 one) only the marker changes.
  entries.clear();
  // A missing path and one that fails UTF-8 validation both skip the hook, while the marker is
  // still written.
  for (const std::optional<std::string>& exe : {std::optional<std::string>{}, std::optional<std::string>{"/opt/\xff"}}) {
    executable = exe;
    set_autostart(false, system);
    EXPECT_TRUE(fs::exists(marker));
  }
  EXPECT_TRUE(entries.empty());

  // Without a marker path the log-in entry still follows the request.
  executable = "/opt/q";
  // Reuses the same hooks with no marker path, to show the hook runs without one.
  set_autostart(false, System{std::nullopt, system.executable_path, system.apply_login_entry});
  EXPECT_EQ(entries, std::vector<std::string>{"delete /opt/q"});
}

TEST_F(TempDir, MarkerFailuresAreIgnoredAndTheEntryStillRuns) {
  // The application directory's place is taken by a file: nothing can be
  // written there, and the log-in entry is updated all the same.
  std::ofstream(root_ / "io.quillmere.desktop") << "a file";
  std::vector<bool> applied;
  set_autostart(false, {root_ / "io.quillmere.desktop" / "autostart_disabled.flag",
                        [] { return std::optional<std::string>("/opt/q"); },
                        [&](bool on, const std::string&) { applied.push_back(on); }});
  EXPECT_EQ(applied, std::vector<bool>{false});
}

TEST(WindowsQuoting, FollowsTheRuntimeCommandLineRules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"add", "add"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "a\\\"b"},
      {"a\\\"b", "a\\\\\\\"b"},                           // a\"b -> a\\\"b
      {"C:\\dir\\", "C:\\dir\\"},                          // unquoted: backslashes stay
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},              // quoted: trailing ones double
      {"\\\\server\\share", "\\\\server\\share"},
      {"\"C:\\Program Files\\Quillmere\\quillmere.exe\"",
       "\"\\\"C:\\Program Files\\Quillmere\\quillmere.exe\\\"\""},
      {"\"C:\\q\\q.exe\"", "\\\"C:\\q\\q.exe\\\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
}

TEST(WindowsRegistry, ArgumentsForAddAndDeleteAndTheirCommandLine) {
  const std::string exe = "C:\\Program Files\\Quillmere\\quillmere.exe";
  EXPECT_EQ(reg_arguments(true, exe),
            (std::vector<std::string>{"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                                      "Quillmere", "/t", "REG_SZ", "/d", "\"" + exe + "\"", "/f"}));
  EXPECT_EQ(reg_arguments(false, exe),
            (std::vector<std::string>{"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                                      "Quillmere", "/f"}));
  // The /d value carries literal quotes around the path, so the command line escapes them and
  // wraps the whole value again. The program path and plain words pass through unchanged.
  EXPECT_EQ(windows_command_line("C:\\Windows\\system32\\reg.exe", reg_arguments(true, exe)),
            "C:\\Windows\\system32\\reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v "
            "Quillmere /t REG_SZ /d \"\\\"C:\\Program Files\\Quillmere\\quillmere.exe\\\"\" /f");
}

TEST(XdgEntry, ExecQuotesThePathByTheDesktopEntryRules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/bin/quillmere", "\"/usr/bin/quillmere\""},
      {"/opt/Quill mere/quillmere", "\"/opt/Quill mere/quillmere\""},
      {"/opt/100%/q", "\"/opt/100%%/q\""},
      {"/opt/$HOME/`q`", "\"/opt/\\\\$HOME/\\\\`q\\\\`\""},
      {"/opt/say \"q\"", "\"/opt/say \\\\\"q\\\\\"\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(desktop_exec_argument(path), exec) << path;
  EXPECT_NE(xdg_autostart_entry("/usr/bin/quillmere").find("\nExec=\"/usr/bin/quillmere\"\n"), std::string::npos);
}

TEST_F(TempDir, EntryIsWrittenAndRemovedAndPassesTheValidator) {
  const fs::path entry = root_ / "autostart" / "io.quillmere.desktop.desktop";
  const std::string exe = "/opt/Quill mere/100% $real/quillmere";
  apply_xdg_autostart_entry(entry, true, exe);
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_EQ(read_text(entry), xdg_autostart_entry(exe));
  // Validation runs only where desktop-file-validate is installed. It must exit 0 and print
  // nothing, so even hints fail the test.
  if (std::system("command -v desktop-file-validate > /dev/null 2>&1") == 0) {
    const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string report;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) report += buffer;
    EXPECT_EQ(::pclose(out), 0) << report;
    EXPECT_EQ(report, "") << "warnings or hints from desktop-file-validate";
  }
  apply_xdg_autostart_entry(entry, false, exe);
  EXPECT_FALSE(fs::exists(entry));
  apply_xdg_autostart_entry(std::nullopt, true, exe);  // no place for it: nothing happens
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(is_valid_utf8("plain /opt/q"));
  EXPECT_TRUE(is_valid_utf8("/home/Zo\xc3\xab/\xe2\x9c\x93/\xf0\x9f\x98\x80"));
  // The rejected inputs are a lone 0xff, a truncated lead byte, a lead byte followed by a
  // non-continuation byte, an overlong '/', an encoded surrogate and a code point above U+10FFFF.
  for (const char* bad : {"\xff", "\xc3", "\xc3(", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    // Prints the first byte as a number, since the raw byte may not display.
    EXPECT_FALSE(is_valid_utf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
  }
}

}  // namespace
}  // namespace qm::autostart
