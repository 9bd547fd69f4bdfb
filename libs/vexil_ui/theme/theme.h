#pragma once

// The colours of the program's windows: the light and dark palettes, the colour conversion every
// builder uses, the system's light or dark preference and the themed root of a window.

#include <QColor>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "vexil_app/settings/enums.h"

class QString;
class QWidget;

namespace vexil_ui::theme {

// A colour as four floats from 0 to 1, in sRGB.
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  bool operator==(const Rgba&) const = default;
};

QColor to_qcolor(const Rgba& colour);
// The colour as a style-sheet value: "rgba(r,g,b,a)" with 0-255 channels and alpha 0-1.
QString css_color(const Rgba& colour);
// An 8-bit colour as a style-sheet value: "rgba(r,g,b,a)", all four 0-255 as `colour` holds them.
QString css_color(const QColor& colour);

// An 8-bit colour "#RRGGBB" or "#RRGGBBAA" as written in the palette tables.
constexpr Rgba hex(std::uint32_t rgb, std::uint8_t alpha = 255) {
  return Rgba{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
              static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
              static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f};
}

// The 31 colours of a theme, by the role they play. Windows paint with roles, never with slot
// numbers, so one role means one colour everywhere.
enum class Role : std::uint8_t {
  WindowBackground = 0,
  Surface = 1,          // tips, buttons, fields
  PanelBackground = 2,  // bars and floating panels (translucent)
  FillSubtle = 3,       // hovered rows, key caps
  FillActive = 4,       // pressed and selected fills, the second surface
  Border = 5,           // outlines of panels, chips, fields and menus; dividers
  BorderStrong = 6,     // tip and card outlines
  Hairline = 7,         // the tool bar's hairline
  Text = 8,
  TextSecondary = 9,
  TextMuted = 10,
  TextFaint = 11,
  OnAccent = 12,  // text and icons on the accent
  Accent = 13,
  AccentHover = 14,
  AccentSoft = 15,   // selections
  AccentFaint = 16,  // badges, icon tiles, selected rows
  Danger = 17,
  Success = 18,
  Warning = 19,
  Recording = 20,  // the recording dot, error texts and danger outlines
  Info = 21,
  AccentStrong = 22,
  GlassHighlight = 23,
  Sidebar = 24,
  Backdrop = 25,
  Brand = 26,
  BrandHover = 27,
  Well = 28,
  Card = 29,
  AccentTint = 30,
};
inline constexpr std::size_t kRoleCount = 31;
static_assert(static_cast<std::size_t>(Role::AccentTint) + 1 == kRoleCount);

struct ThemePalette {
  std::array<Rgba, kRoleCount> entries{};

  const Rgba& operator[](Role role) const { return entries[static_cast<std::size_t>(role)]; }
  const Rgba& window_background() const { return (*this)[Role::WindowBackground]; }
  const Rgba& tip_background() const { return (*this)[Role::Surface]; }
  const Rgba& key_cap_background() const { return (*this)[Role::FillSubtle]; }
  const Rgba& tip_border() const { return (*this)[Role::BorderStrong]; }
  const Rgba& text() const { return (*this)[Role::Text]; }
  const Rgba& key_cap_text() const { return (*this)[Role::TextMuted]; }
  const Rgba& accent() const { return (*this)[Role::Accent]; }
  const Rgba& selection() const { return (*this)[Role::AccentSoft]; }
};

const ThemePalette& light_palette();
const ThemePalette& dark_palette();

// Dark when the theme is Dark, light when it is Light, and for System whatever the desktop
// prefers (`system_prefers_dark`).
const ThemePalette& palette_for(vexil_app::settings::ThemeMode mode);
// Whether `mode` shows dark: the setting, or for System what the desktop prefers.
bool is_dark(vexil_app::settings::ThemeMode mode);

// The desktop's preference: the colour-scheme of the settings portal
// (org.freedesktop.appearance), followed as it changes; without a portal answer, whether the
// application palette's window colour is dark. Main thread.
bool system_prefers_dark();

// Sets the given window background on every top-level widget titled `title`. Main thread only;
// does nothing elsewhere or when no window has that title.
void tint_named_window(const QString& title, const Rgba& background);

// The root widget of a themed window: fills with the palette's window background, writes in its
// text colour with the desktop's default sans-serif font. The top-level windows titled `title`
// are tinted as well, so the area around the root matches it.
QWidget* window_root(const QString& title, const ThemePalette& palette, QWidget* parent = nullptr);

}  // namespace vexil_ui::theme
