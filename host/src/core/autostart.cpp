/*
 * Keeps the auto-start choice in two places. One is a marker file under the user's config root,
 * whose presence means auto-start is off. The other is a login entry that a System callback
 * applies, for which this code builds an XDG autostart desktop entry, reg arguments and a Windows
 * command line. Paths come through a Getenv callable; values that are not valid UTF-8 (and, on
 * XDG, not absolute) yield no path. Every write or removal ignores its own failure.
 */
#include "core/autostart.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/app_config.h"

namespace fs = std::filesystem;

namespace qm::autostart {
namespace {

// Replaces the file's content; the text is written to a sibling first and
// renamed over the target, so a reader never sees half an entry.
bool write_file(const fs::path& path, std::string_view content) {
  // The inner block closes the stream, flushing it, before the rename; if the rename fails, the
  // temporary is removed.
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

}  // namespace

// Copies the value at once, so later environment changes do not affect the result.
std::optional<std::string> process_getenv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Rejects overlong forms, surrogates and values above 0x10FFFF. For example, C0 80 decodes to 0,
// which is below the 2-byte minimum of 0x80, and ED A0 80 decodes to 0xD800, a surrogate.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07;
    } else {
      return false;
    }
    // A lead byte whose continuation bytes would run past the end makes the text invalid.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

fs::path path_from_utf8(std::string_view text) {
  // Built from a u8string, so the bytes are read as UTF-8 whatever the locale's narrow encoding
  // is.
  return fs::path(std::u8string(text.begin(), text.end()));
}

// On non-Windows systems, an absolute XDG_CONFIG_HOME wins; otherwise the root is HOME/.config,
// which also needs an absolute, valid-UTF-8 HOME, or there is no root at all.
std::optional<fs::path> user_config_root(const Getenv& getenv) {
#ifdef _WIN32
  const auto appdata = getenv("APPDATA");
  if (!appdata || !is_valid_utf8(*appdata)) return std::nullopt;
  return path_from_utf8(*appdata);
#else
  if (const auto xdg = getenv("XDG_CONFIG_HOME"); xdg && is_valid_utf8(*xdg)) {
    // Relative values are invalid by the XDG rules and must be ignored.
    if (path_from_utf8(*xdg).is_absolute()) return path_from_utf8(*xdg);
  }
  const auto home = getenv("HOME");
  if (!home || !is_valid_utf8(*home) || !path_from_utf8(*home).is_absolute()) return std::nullopt;
  return path_from_utf8(*home) / ".config";
#endif
}

std::optional<fs::path> autostart_flag_path(const Getenv& getenv) {
  const auto root = user_config_root(getenv);
  if (!root) return std::nullopt;
  return *root / kMarkerRelativePath;
}

// Auto-start counts as enabled unless the marker is known to exist: no marker path or a failed
// status check both read as enabled.
bool is_autostart_enabled(const std::optional<fs::path>& marker) {
  if (!marker) return true;
  std::error_code ec;
  const auto status = fs::status(*marker, ec);
  return ec || !fs::exists(status);
}

// The marker is updated first, then the login entry. The login entry is skipped when the
// executable path is unknown or not valid UTF-8, while the marker is still updated.
void set_autostart(bool enabled, const System& system) {
  if (system.marker) {
    std::error_code ec;
    // Each step's failure (an existing directory included) is ignored.
    fs::create_directories(system.marker->parent_path(), ec);
    if (enabled) {
      fs::remove(*system.marker, ec);
    } else {
      (void)write_file(*system.marker, kMarkerContent);
    }
  }
  const auto executable = system.executable_path();
  if (!executable || !is_valid_utf8(*executable)) return;
  system.apply_login_entry(enabled, *executable);
}

// The registry data is the executable path wrapped in literal quotes, so a path with spaces stays
// one token when the value is run.
std::vector<std::string> reg_arguments(bool enabled, std::string_view executable) {
  if (enabled) {
    return {"add", std::string(kRunKey), "/v", std::string(kRunValueName), "/t", "REG_SZ", "/d",
            "\"" + std::string(executable) + "\"", "/f"};
  }
  return {"delete", std::string(kRunKey), "/v", std::string(kRunValueName), "/f"};
}

std::string quote_windows_argument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      out.append(backslashes + 1, '\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  if (quoted) {
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

// Joins the quoted program and its quoted arguments with single spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line = quote_windows_argument(program);
  for (const auto& argument : arguments) {
    line += ' ';
    line += quote_windows_argument(argument);
  }
  return line;
}

std::optional<fs::path> xdg_autostart_entry_path(const Getenv& getenv) {
  const auto root = user_config_root(getenv);
  if (!root) return std::nullopt;
  return *root / "autostart" / kXdgEntryName;
}

// Example: /opt/a b/x$ first becomes "/opt/a b/x\$"; the string-value pass then doubles that
// backslash, giving "/opt/a b/x\\$".
std::string desktop_exec_argument(std::string_view executable) {
  // Inside a quoted Exec argument ", `, $ and \ take a backslash and % is
  // doubled; then the string-value escapes apply on top (\ -> \\, control
  // characters as \n, \t, \r).
  std::string quoted = "\"";
  for (const char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string xdg_autostart_entry(std::string_view executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + std::string(config::kProductName) + "\n"
         "Comment=Start " + std::string(config::kProductName) + " when you log in\n"
         "Exec=" + desktop_exec_argument(executable) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// With no entry path this does nothing. Enabling creates the autostart directory and replaces the
// file whole; disabling removes the file, and a missing file is no error.
void apply_xdg_autostart_entry(const std::optional<fs::path>& entry, bool enabled,
                               std::string_view executable) {
  if (!entry) return;
  std::error_code ec;
  if (enabled) {
    fs::create_directories(entry->parent_path(), ec);
    (void)write_file(*entry, xdg_autostart_entry(executable));
  } else {
    fs::remove(*entry, ec);
  }
}

}  // namespace qm::autostart
