// Path commands: well-known directories by name (a fixed list, never a path
// the page gives), and pure text operations on paths.
#include <algorithm>
#include <array>

#include "core/app_config.h"
#include "core/bridge_internal.h"
#include "core/path_text.h"

namespace qm::bridge {
namespace {

// One name a page may ask for: a base directory, optionally followed by the application
// identifier, then one fixed segment. "app_log" is data, then the identifier, then "logs".
struct DirectoryName {
  std::string_view name;
  BaseDirectory base;
  bool per_application;       // <base>/<identifier>
  std::string_view below;     // then this segment, if any
};

// Several names share a base: "font" is the data directory plus "fonts", and the app_ entries add
// the identifier to their base.
constexpr std::array<DirectoryName, 22> kDirectories = {{
    {"home", BaseDirectory::home, false, ""},
    {"config", BaseDirectory::config, false, ""},
    {"data", BaseDirectory::data, false, ""},
    {"local_data", BaseDirectory::local_data, false, ""},
    {"cache", BaseDirectory::cache, false, ""},
    {"runtime", BaseDirectory::runtime, false, ""},
    {"temp", BaseDirectory::temp, false, ""},
    {"resource", BaseDirectory::resource, false, ""},
    {"font", BaseDirectory::data, false, "fonts"},
    {"audio", BaseDirectory::audio, false, ""},
    {"desktop", BaseDirectory::desktop, false, ""},
    {"document", BaseDirectory::document, false, ""},
    {"download", BaseDirectory::download, false, ""},
    {"picture", BaseDirectory::picture, false, ""},
    {"public", BaseDirectory::public_share, false, ""},
    {"template", BaseDirectory::templates, false, ""},
    {"video", BaseDirectory::video, false, ""},
    {"app_config", BaseDirectory::config, true, ""},
    {"app_data", BaseDirectory::data, true, ""},
    {"app_local_data", BaseDirectory::local_data, true, ""},
    {"app_cache", BaseDirectory::cache, true, ""},
    {"app_log", BaseDirectory::data, true, "logs"},
}};

// Single-path commands all read `path` through Args::path, which refuses NUL characters.
std::string text_path(const Args& args) { return args.path("path"); }

}  // namespace

// Matches the name exactly and case-sensitively; an unknown name, or a base that is missing or
// relative, gives nullopt. The tray commands also use it to find the application's cache
// directory.
std::optional<std::string> resolve_directory(Directories& directories, std::string_view name) {
  for (const auto& entry : kDirectories) {
    if (entry.name != name) continue;
    auto base = directories.base(entry.base);
    // Only absolute directories count; a relative one would depend on the
    // working directory of the moment.
    if (!base || !path_text::is_absolute(*base)) return std::nullopt;
    std::vector<std::string> parts = {*base};
    if (entry.per_application) parts.emplace_back(config::kIdentifier);
    if (!entry.below.empty()) parts.emplace_back(entry.below);
    return path_text::join(parts);
  }
  return std::nullopt;
}

void add_path_commands(CommandTable::State& state) {
  state.add("path.resolve_directory", [](Call& call) -> json::Value {
    const std::string name = call.args.string("directory");
    // Checked against the table first, so an unknown name gets its own error, separate from a
    // known directory the system lacks.
    const bool known = std::any_of(kDirectories.begin(), kDirectories.end(),
                                   [&](const DirectoryName& entry) { return entry.name == name; });
    if (!known) throw CommandError("unknown directory `" + name + "`");
    if (call.state.services.directories == nullptr) throw CommandError("directories are not available");
    auto path = resolve_directory(*call.state.services.directories, name);
    if (!path) throw CommandError("this system has no " + name + " directory");
    return *path;
  });
  state.add("path.join", [](Call& call) -> json::Value {
    std::vector<std::string> parts;
    for (const auto& part : call.args.array("paths")) {
      // Each element must be a string without NUL, the same rule Args::path applies to single
      // paths.
      if (!part.is_string() || part.as_string().find('\0') != std::string::npos) {
        throw CommandError("`paths` must hold strings");
      }
      parts.push_back(part.as_string());
    }
    return path_text::join(parts);
  });
  state.add("path.normalize", [](Call& call) -> json::Value { return path_text::normalize(text_path(call.args)); });
  state.add("path.basename", [](Call& call) -> json::Value {
    return path_text::basename(text_path(call.args), call.args.optional_string("ext").value_or(""));
  });
  state.add("path.dirname", [](Call& call) -> json::Value { return path_text::dirname(text_path(call.args)); });
  state.add("path.extname", [](Call& call) -> json::Value { return path_text::extname(text_path(call.args)); });
  state.add("path.is_absolute", [](Call& call) -> json::Value { return path_text::is_absolute(text_path(call.args)); });
  // Fixed values, not queried from the system.
  state.add("path.separator", [](Call&) -> json::Value { return "/"; });
  state.add("path.delimiter", [](Call&) -> json::Value { return ":"; });
}

}  // namespace qm::bridge
