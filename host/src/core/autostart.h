#pragma once
// Start at log-in. The user's choice is a marker file in the per-user
// application directory (present = off); on every start and on every change
// the log-in registration is rewritten from it: the Run value under the
// current user's registry key on Windows, an XDG autostart entry on Linux.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::autostart {

inline constexpr std::string_view kMarkerRelativePath = "io.quillmere.desktop/autostart_disabled.flag";
inline constexpr std::string_view kMarkerContent = "disabled";

// Reads an environment variable; nullopt when it is unset.
using Getenv = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_getenv(const char* name);

// The per-user directory that holds "io.quillmere.desktop": %APPDATA% on
// Windows; $XDG_CONFIG_HOME, else ~/.config, on Linux. Nullopt when the
// variable is missing, not UTF-8, or (for XDG) not an absolute path.
std::optional<std::filesystem::path> user_config_root(const Getenv& getenv);

std::optional<std::filesystem::path> autostart_flag_path(const Getenv& getenv);

// On when there is no marker path or the marker cannot be examined (it is
// absent); off when anything exists at the marker path, even a directory.
bool is_autostart_enabled(const std::optional<std::filesystem::path>& marker);

// What `set_autostart` works on. `apply_login_entry` writes (enabled) or
// removes the log-in registration for `executable`; it ignores failures.
struct System {
  std::optional<std::filesystem::path> marker;
  // The running executable's full path as UTF-8 text, unchecked.
  std::function<std::optional<std::string>()> executable_path;
  std::function<void(bool enabled, const std::string& executable)> apply_login_entry;
};

// Updates the marker file, then the log-in registration. Every failure is
// ignored; without an executable path (or one that is not UTF-8) the
// registration is left alone.
void set_autostart(bool enabled, const System& system);

bool is_valid_utf8(std::string_view text);

// A path from UTF-8 text, on every platform.
std::filesystem::path path_from_utf8(std::string_view text);

// --- Windows: the Run value, written by the registry console tool ---

inline constexpr std::string_view kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Quillmere";

// The `reg` arguments: add the value with the quoted executable path, or
// delete it.
std::vector<std::string> reg_arguments(bool enabled, std::string_view executable);

// One argument as the Windows C runtime splits command lines: quoted when
// it is empty or holds a space or tab; a double quote becomes \" with the
// backslashes before it doubled, as are trailing backslashes inside quotes.
std::string quote_windows_argument(std::string_view argument);

// The whole command line: the program, then each argument, space-separated.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments);

// --- Linux: the XDG autostart entry ---

inline constexpr std::string_view kXdgEntryName = "io.quillmere.desktop.desktop";

// $XDG_CONFIG_HOME/autostart/io.quillmere.desktop.desktop (or under ~/.config).
std::optional<std::filesystem::path> xdg_autostart_entry_path(const Getenv& getenv);

// `executable` as one quoted Exec argument, escaped by the desktop-entry rules.
std::string desktop_exec_argument(std::string_view executable);

// The entry's text: a plain application entry that starts `executable`.
std::string xdg_autostart_entry(std::string_view executable);

// Writes the entry (creating its directory) or removes it; failures ignored.
void apply_xdg_autostart_entry(const std::optional<std::filesystem::path>& entry, bool enabled,
                               std::string_view executable);

}  // namespace qm::autostart
