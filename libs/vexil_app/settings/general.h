// The general, advanced and proxy sections of settings.json and the Control Center items hidden
// while recording, with what other components need of them: the annotation colour palette, the
// proxy address of the HTTP clients and the item names for the desktop stage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/enums.h"

namespace vexil_app::settings {

// "general".
struct GeneralSettings {
  ThemeMode theme = ThemeMode::Dark;  // required in a present "general" object
  // Language tag of the interface; unset follows the system and is stored as "system".
  std::optional<std::string> locale = std::string("en-US");
  bool show_in_menubar = true;
  bool open_at_login = false;
  bool permissions_prompted = false;
  bool hide_dock_icon = true;
  // True in a new record; a present "general" object without the key reads false, and the load
  // repair then turns the Dock and menu-bar flags on once. Written only when true.
  bool hide_dock_migrated = true;
  bool auto_check_updates = true;
  std::string installation_id;
  std::vector<std::string> brand_colors;

  // The colour row of the annotation tools: the valid brand colours as "#RRGGBB" (upper case, in
  // order), or the eight default colours when none is valid.
  std::vector<std::string> annotate_palette() const;

  friend bool operator==(const GeneralSettings&, const GeneralSettings&) = default;
};

// "proxy" inside "advanced".
struct ProxySettings {
  ProxyKind kind = ProxyKind::Off;
  std::string host;
  uint16_t port = 0;  // 0: 8080 for http, 1080 for socks5
  std::string username;
  std::string password;

  // The proxy address for the HTTP clients ("http://user:pass@host:port"), or none when no proxy
  // is to be used. The result carries the credentials: never log it.
  std::optional<std::string> uri() const;

  friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

// "advanced".
struct AdvancedSettings {
  bool hw_encode = true;
  bool verbose_log = false;
  std::optional<std::filesystem::path> recordings_folder;
  bool crash_reporting = true;
  std::optional<std::string> crash_upload_url;
  ProxySettings proxy;
  std::string unsplash_access_key;

  // `recordings_folder` when set and not empty, else default_recordings_dir().
  std::filesystem::path recordings_dir() const;

  friend bool operator==(const AdvancedSettings&, const AdvancedSettings&) = default;
};

// "hide_menu_bar_icons" inside "recording": which Control Center items are hidden while a full
// display is recorded (with "hide_system_icons" on).
struct HideMenuBarIcons {
  bool wifi = true;
  bool bluetooth = true;
  bool sound = true;
  bool clock = true;
  bool battery = true;
  bool focus = true;
  bool airdrop = true;
  bool now_playing = true;
  bool screen_mirroring = true;
  bool display = true;
  bool keyboard_brightness = true;
  bool stage_manager = true;
  bool accessibility = true;
  bool hearing = true;
  bool user_switcher = true;

  // The item name of every flag that is set, in table order ("WiFi", ..., "UserSwitcher").
  std::vector<std::string_view> keys_to_hide() const;

  friend bool operator==(const HideMenuBarIcons&, const HideMenuBarIcons&) = default;
};

}  // namespace vexil_app::settings
