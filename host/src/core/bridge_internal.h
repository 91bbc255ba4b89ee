#pragma once
// Shared pieces of the command groups: argument reading, the resource
// table, and how each group adds its commands to the table.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/bridge_commands.h"

namespace qm::bridge {

// Thrown by argument checks and by group logic; the table answers it as the
// command's error.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments of one call: a JSON object (null counts as empty).
class Args {
 public:
  explicit Args(const json::Value& value);

  bool has(const char* key) const;
  std::string string(const char* key) const;
  std::optional<std::string> optional_string(const char* key) const;  // missing or null -> nullopt
  bool boolean(const char* key) const;
  std::optional<bool> optional_boolean(const char* key) const;
  std::int64_t integer(const char* key, std::int64_t min, std::int64_t max) const;
  std::optional<std::int64_t> optional_integer(const char* key, std::int64_t min, std::int64_t max) const;
  std::uint32_t rid(const char* key) const;
  std::optional<std::uint32_t> optional_rid(const char* key) const;
  const json::Array& array(const char* key) const;
  const json::Value& value(const char* key) const;  // any value; missing -> null

  // A text argument that names a file-system path: no NUL characters.
  std::string path(const char* key) const;

 private:
  const json::Value* get(const char* key) const;
  const json::Value& args_;
};

struct TrayRef {
  std::string id;
};

using ResourceValue = std::variant<std::shared_ptr<Image>, std::shared_ptr<MenuItem>, TrayRef>;

struct Resource {
  std::string owner;
  ResourceValue value;
};

struct Listener {
  std::string target;
  std::string event;
};

struct Call {
  const std::string& caller;
  const Args& args;
  CommandTable::State& state;
};

using Handler = std::function<json::Value(Call&)>;

struct CommandTable::State {
  Services services;
  std::map<std::string, Handler, std::less<>> handlers;
  std::map<std::uint32_t, Resource> resources;
  std::uint32_t next_rid = 1;
  std::map<std::uint32_t, Listener> listeners;
  std::uint32_t next_listener = 1;
  std::uint32_t next_item_id = 1;  // for menu items made without an id
  std::map<std::string, TrayState> trays;

  void add(const char* name, Handler handler) { handlers.emplace(name, std::move(handler)); }

  std::uint32_t add_resource(const std::string& owner, ResourceValue value);
  // The resource `rid` of `caller`, of type T; a CommandError otherwise.
  template <typename T>
  T& resource(const std::string& caller, std::uint32_t rid, const char* what) {
    const auto found = resources.find(rid);
    if (found == resources.end() || found->second.owner != caller) {
      throw CommandError("unknown resource id " + std::to_string(rid));
    }
    T* value = std::get_if<T>(&found->second.value);
    if (value == nullptr) throw CommandError("resource " + std::to_string(rid) + " is not " + what);
    return *value;
  }
  void emit(std::string_view event, const json::Value& payload, const std::optional<std::string>& target);
};

void add_path_commands(CommandTable::State& state);
void add_event_commands(CommandTable::State& state);
void add_webview_commands(CommandTable::State& state);
void add_image_commands(CommandTable::State& state);
void add_resource_commands(CommandTable::State& state);
void add_menu_commands(CommandTable::State& state);
void add_tray_commands(CommandTable::State& state);

// The JSON form of an image or of the service objects.
json::Value size_json(std::uint32_t width, std::uint32_t height);

}  // namespace qm::bridge
