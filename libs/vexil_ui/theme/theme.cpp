#include "vexil_ui/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vexil_ui::theme {

QColor to_qcolor(const Rgba& colour) {
  return QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a);
}

QString css_color(const Rgba& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(qRound(colour.r * 255))
      .arg(qRound(colour.g * 255))
      .arg(qRound(colour.b * 255))
      .arg(static_cast<double>(colour.a));
}

QString css_color(const QColor& colour) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(colour.alpha());
}

const ThemePalette& light_palette() {
  static const ThemePalette palette{{
      hex(0xF5F5F7),       hex(0xFFFFFF),       hex(0xFFFFFF, 0xD9), hex(0x000000, 0x0F),
      hex(0xDBDBE1),       hex(0x000000, 0x24), hex(0x000000, 0x40), hex(0x000000, 0x40),
      hex(0x1D1D1F),       hex(0x4A4A50),       hex(0x6E6E73),       hex(0xA8A8B0),
      hex(0xFFFFFF),       hex(0x6C5CE7),       hex(0x7F71EA),       hex(0x6C5CE7, 0x59),
      hex(0x6C5CE7, 0x26), hex(0xD70015),       hex(0x248A3D),       hex(0x9A6A00),
      hex(0xD70015),       hex(0x0A84FF),       hex(0x6C5CE7, 0x99), hex(0xFFFFFF, 0x66),
      hex(0xE8E8ED),       hex(0xF4F4F6),       hex(0x3051D6),       hex(0x2440B0),
      hex(0xE4E4EA),       hex(0xFFFFFF),       hex(0x6C5CE7, 0x33),
  }};
  return palette;
}

const ThemePalette& dark_palette() {
  static const ThemePalette palette{{
      hex(0x08080B),       hex(0x131318),       hex(0x121218, 0xEB), hex(0xFFFFFF, 0x12),
      hex(0x25252C),       hex(0xFFFFFF, 0x0F), hex(0xFFFFFF, 0x1F), hex(0xFFFFFF, 0x12),
      hex(0xF4F4F6),       hex(0x9898A4),       hex(0x8A8A94),       hex(0x8A8A94),
      hex(0x08080B),       hex(0x9B8CFF),       hex(0xB0A4FF),       hex(0x9B8CFF, 0x66),
      hex(0x9B8CFF, 0x24), hex(0xFF453A),       hex(0x30D158),       hex(0xFFD60A),
      hex(0xFF453A),       hex(0x64D2FF),       hex(0x9B8CFF, 0xA6), hex(0xFFFFFF, 0x52),
      hex(0x0C0C10),       hex(0x020203),       hex(0x2D4FE0),       hex(0x5B7AF0),
      hex(0x020203),       hex(0x0F0F14),       hex(0x9B8CFF, 0x40),
  }};
  return palette;
}

const ThemePalette& palette_for(vexil_app::settings::ThemeMode mode) {
  switch (mode) {
    case vexil_app::settings::ThemeMode::Dark:
      return dark_palette();
    case vexil_app::settings::ThemeMode::Light:
      return light_palette();
    case vexil_app::settings::ThemeMode::System:
      break;
  }
  return system_prefers_dark() ? dark_palette() : light_palette();
}

bool is_dark(vexil_app::settings::ThemeMode mode) { return &palette_for(mode) == &dark_palette(); }

namespace {

bool on_main_thread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

void apply_colours(QWidget& widget, const Rgba& background, const Rgba* text) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, to_qcolor(background));
  if (text != nullptr) {
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(role, to_qcolor(*text));
    }
  }
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace

void tint_named_window(const QString& title, const Rgba& background) {
  if (!on_main_thread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return;
  }
  Rgba opaque = background;
  opaque.a = 1;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowTitle() == title) apply_colours(*window, opaque, nullptr);
  }
}

QWidget* window_root(const QString& title, const ThemePalette& palette, QWidget* parent) {
  tint_named_window(title, palette.window_background());
  auto* root = new QWidget(parent);
  root->setObjectName("window-root");
  apply_colours(*root, palette.window_background(), &palette.text());
  root->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  root->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return root;
}

}  // namespace vexil_ui::theme
