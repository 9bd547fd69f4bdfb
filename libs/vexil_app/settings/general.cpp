#include "vexil_app/settings/general.h"

#include <array>

#include "vexil_app/settings/settings.h"
#include "vexil_core/percent.h"
#include "vexil_core/utf8.h"

namespace vexil_app::settings {

namespace {

constexpr std::array<std::string_view, 8> kDefaultPalette = {
    "#EF4444", "#F97316", "#EAB308", "#22C55E", "#06B6D4", "#3B82F6", "#A855F7", "#FFFFFF"};

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<std::string> GeneralSettings::annotate_palette() const {
  std::vector<std::string> out;
  for (const std::string& text : brand_colors) {
    std::string_view s = vexil_core::utf8::trim(text);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (s.size() != 6) continue;
    bool hex = true;
    for (char c : s) hex = hex && is_hex_digit(c);
    if (!hex) continue;
    std::string color = "#";
    for (char c : s) color.push_back(ascii_upper(c));
    out.push_back(std::move(color));
  }
  if (out.empty()) out.assign(kDefaultPalette.begin(), kDefaultPalette.end());
  return out;
}

std::optional<std::string> ProxySettings::uri() const {
  if (kind == ProxyKind::Off) return std::nullopt;
  std::string_view h = vexil_core::utf8::trim(host);
  if (h.empty()) return std::nullopt;
  const bool socks = kind == ProxyKind::Socks5;
  std::string out = socks ? "socks5://" : "http://";
  std::string_view user = vexil_core::utf8::trim(username);
  if (!user.empty()) {
    out += vexil_core::percent_encode(user);
    out += ':';
    out += vexil_core::percent_encode(password);
    out += '@';
  }
  const bool bracket = h.find(':') != std::string_view::npos && h.front() != '[';
  if (bracket) out += '[';
  out += h;
  if (bracket) out += ']';
  out += ':';
  out += std::to_string(port != 0 ? port : (socks ? 1080 : 8080));
  return out;
}

std::filesystem::path AdvancedSettings::recordings_dir() const {
  if (recordings_folder && !recordings_folder->empty()) return *recordings_folder;
  return default_recordings_dir();
}

std::vector<std::string_view> HideMenuBarIcons::keys_to_hide() const {
  const std::array<std::pair<bool, std::string_view>, 15> items = {{
      {wifi, "WiFi"},
      {bluetooth, "Bluetooth"},
      {sound, "Sound"},
      {clock, "Clock"},
      {battery, "Battery"},
      {focus, "FocusModes"},
      {airdrop, "AirDrop"},
      {now_playing, "NowPlaying"},
      {screen_mirroring, "ScreenMirroring"},
      {display, "Display"},
      {keyboard_brightness, "KeyboardBrightness"},
      {stage_manager, "StageManager"},
      {accessibility, "AccessibilityShortcuts"},
      {hearing, "Hearing"},
      {user_switcher, "UserSwitcher"},
  }};
  std::vector<std::string_view> out;
  for (const auto& [on, name] : items)
    if (on) out.push_back(name);
  return out;
}

}  // namespace vexil_app::settings
