#pragma once
// The system side of the host bridge's command groups on Linux: GLib's
// directories, events handed to the page, the web view's geometry and
// inspector, GdkPixbuf for images, GTK menus and the tray indicator.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "core/bridge.h"
#include "core/bridge_commands.h"
#include "platform/linux/app_shell.h"

namespace qm::linux_host {

class BridgeServices final : public bridge::Directories,
                             public bridge::EventDelivery,
                             public bridge::WebViews,
                             public bridge::ImageDecoder,
                             public bridge::MenuShell,
                             public bridge::TrayIcons {
 public:
  BridgeServices(MainWindow& window, bridge::AccessPolicy policy, const char* script_world);

  // The table answering the command groups; clicks on page-made menu items
  // go back to it.
  bridge::CommandTable& table() { return *table_; }

  std::optional<std::string> base(bridge::BaseDirectory which) override;

  void deliver(const std::string& target, const json::Value& message) override;

  std::vector<bridge::WebViewInfo> list() override;
  std::optional<bridge::Bounds> bounds(const std::string& label) override;
  std::optional<bool> toggle_devtools(const std::string& label) override;

  std::optional<bridge::Image> decode(std::span<const std::uint8_t> bytes) override;
  std::optional<bridge::Image> decode_file(const std::string& path) override;

  bool install(bridge::MenuSlot slot, const std::string& window_label,
               std::shared_ptr<const bridge::MenuItem> menu) override;
  bool popup(std::shared_ptr<const bridge::MenuItem> menu, const std::string& label,
             std::optional<std::pair<int, int>> at) override;
  void refresh() override;

  bool exists(const std::string& id) override;
  bool remove(const std::string& id) override;
  bool set_icon(const std::string& id, std::shared_ptr<const bridge::Image> icon) override;
  bool set_menu(const std::string& id, std::shared_ptr<const bridge::MenuItem> menu) override;
  bool set_title(const std::string& id, const std::optional<std::string>& title) override;
  bool set_visible(const std::string& id, bool visible) override;
  bool set_temp_dir(const std::string& id, const std::optional<std::string>& path) override;

  // A menu item realised from `item`; activating it reports to the table.
  GtkWidget* realise_item(const std::shared_ptr<const bridge::MenuItem>& item, GtkAccelGroup* accelerators);
  GtkWidget* realise_menu(const std::shared_ptr<const bridge::MenuItem>& menu, GtkAccelGroup* accelerators,
                          bool bar);

 private:
  void show_menu_bar();

  MainWindow& window_;
  bridge::AccessPolicy policy_;
  std::string world_;
  std::unique_ptr<bridge::CommandTable> table_;

  // Menus the page installed, and their realisation in the window.
  std::shared_ptr<const bridge::MenuItem> app_menu_, window_menu_;
  GtkWidget* box_ = nullptr;       // holds the menu bar above the web view
  GtkWidget* menu_bar_ = nullptr;
  GtkAccelGroup* accelerators_ = nullptr;

  // The tray as the page changed it.
  std::shared_ptr<const bridge::MenuItem> tray_menu_;
  std::shared_ptr<const bridge::Image> tray_icon_;
  std::optional<std::string> tray_temp_dir_;
  bool tray_removed_ = false;
  unsigned tray_icon_serial_ = 0;
};

}  // namespace qm::linux_host
