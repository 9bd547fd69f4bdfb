// The panel's side of the dwell menu: its items laid out with the picker's, presses routed to
// the action of the item under them, the flyout and the closing distance followed on moves, the
// menu's keys taken before the bar's, and the menu painted in the picker's dark or light set.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>
#include <utility>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/menu.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

using screenshots::dwell::MenuItem;
using screenshots::dwell::Part;

// The menu's colour roles.
struct MenuColours {
  QColor panel, border, chip, hover, text, secondary;
};

const MenuColours& menu_colours(bool dark) {
  static const MenuColours kDark{QColor(18, 18, 24, 235),   QColor(255, 255, 255, 18),
                                 QColor(255, 255, 255, 18), QColor(37, 37, 44),
                                 QColor(244, 244, 246),     QColor(152, 152, 164)};
  static const MenuColours kLight{QColor(255, 255, 255, 217), QColor(0, 0, 0, 64),
                                  QColor(0, 0, 0, 15),        QColor(219, 219, 225),
                                  QColor(29, 29, 31),         QColor(74, 74, 80)};
  return dark ? kDark : kLight;
}

QRectF box(const screenshots::dwell::Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

std::optional<icons::Icon> icon_named(std::string_view name) {
  for (std::size_t i = 0; i < vexil_icons::ICON_COUNT; ++i) {
    const icons::Icon icon = vexil_icons::icon_at(i);
    if (vexil_icons::source(icon).name == name) return icon;
  }
  return std::nullopt;
}

void paint_icon(QPainter& painter, std::string_view name, const QColor& colour, QPointF centre,
                qreal side) {
  if (const auto icon = icon_named(name))
    icons::paint_icon(painter, *icon, colour,
                      QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

QFont ui_font(int pixels, int weight) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(QFont::Weight(weight));
  return font;
}

// A soft shadow under a panel: black at 0.3 spread over its 24-point blur in a few rings,
// 8 points down.
void paint_shadow(QPainter& painter, const QRectF& r) {
  constexpr int kRings = 6;
  for (int i = kRings; i >= 1; --i) {
    const qreal grow = 24.0 * i / kRings / 2;
    painter.setBrush(QColor(0, 0, 0, int(0.3 * 255 / kRings)));
    painter.drawRoundedRect(r.translated(0, 8).adjusted(-grow, -grow, grow, grow), 12 + grow,
                            12 + grow);
  }
}

constexpr int kShadowReach = 24 + 8;

void paint_chrome(QPainter& painter, const QRectF& r, const MenuColours& c) {
  painter.setPen(Qt::NoPen);
  paint_shadow(painter, r);
  painter.setBrush(c.panel);
  painter.setPen(QPen(c.border, 1));
  painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// A panel's shadow, fill and border, drawn once per size, look and pixel ratio: a hover that
// repaints a row copies them instead of filling seven rounded rectangles again.
const QImage& panel_chrome(const QSizeF& size, const MenuColours& c, qreal ratio) {
  struct Entry {
    QSizeF size;
    const MenuColours* colours;
    qreal ratio;
    QImage image;
  };
  static std::vector<Entry> cache;
  for (const Entry& e : cache)
    if (e.size == size && e.colours == &c && e.ratio == ratio) return e.image;
  // A few pages and the flyout in two looks; a full cache starts again.
  if (cache.size() >= 12) cache.clear();
  const QSizeF outer = size + QSizeF(2 * kShadowReach, 2 * kShadowReach);
  QImage image((outer * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint_chrome(p, QRectF(QPointF(kShadowReach, kShadowReach), size), c);
  }
  cache.push_back(Entry{size, &c, ratio, std::move(image)});
  return cache.back().image;
}

}  // namespace

vexil_app::settings::ScreenshotSettings& ShotAreaPickerView::screenshot_settings() {
  if (!app_.isNull()) return app_->settings.screenshot;
  if (!own_settings_) own_settings_ = std::make_shared<vexil_app::settings::ScreenshotSettings>();
  return *own_settings_;
}

QRegion ShotAreaPickerView::relayout_dwell_menu() {
  std::vector<MenuItem> next;
  if (state_.dwell_menu_at && !state_.closing) {
    // A move that changed only the pointer lights other rows of the same items.
    screenshots::dwell::MenuInput input = dwell_menu::dwell_menu_input(
        state_, screenshot_settings(), float(width()), float(height()));
    const auto pointer = std::exchange(input.pointer, std::nullopt);
    if (menu_input_ != input) {
      menu_unlit_ = screenshots::dwell::menu_items(input);
      menu_input_ = std::move(input);
    }
    next = menu_unlit_;
    screenshots::dwell::set_hover(next, pointer, menu_input_->menu.flyout);
  } else {
    // The next opening builds its labels again (the language may have changed meanwhile).
    menu_input_.reset();
  }
  if (next == menu_items_) return {};
  QRegion dirty;
  // A hover moving between rows repaints the rows whose look changed, not the whole panel with
  // its shadow.
  if (const auto changed =
          screenshots::dwell::changed_item_boxes(menu_items_, next, kShadowReach)) {
    for (const screenshots::dwell::Box& b : *changed)
      dirty += box(b).toAlignedRect().adjusted(-1, -1, 1, 1);
    menu_items_ = std::move(next);
    return dirty;
  }
  for (const auto* items : {&menu_items_, &next})
    if (!items->empty())
      dirty += box(screenshots::dwell::menu_bounds(*items))
                   .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach)
                   .toAlignedRect();
  menu_items_ = std::move(next);
  return dirty;
}

void ShotAreaPickerView::apply_dwell(const screenshots::dwell::DwellAction& action) {
  perform(screenshots::area_picker::dwell_menu::apply_dwell(state_, action, screenshot_settings(),
                                                            float(width()), float(height())));
}

bool ShotAreaPickerView::take_dwell_from_watch(uint8_t kind) {
  using namespace screenshots::dwell;
  if (!state_.dwell_menu_at || state_.dwell_page != kPageMain) return false;
  if (region_recorder(*this) != nullptr) return false;
  switch (kind) {
    case kCaptureDefault:
    case kTimedCapture:
    case kApplyDefaultFixed:
    case kScanQr:
    case kScrollCapture:
    case kRecognizeText:
    case kCopyText:
    case kCapturePin:
      apply_dwell(DwellAction::of(kind));
      return true;
    default:
      return false;
  }
}

bool ShotAreaPickerView::press_dwell_menu(PointF at) {
  if (!state_.dwell_menu_at) return false;
  if (menu_items_.empty()) relayout_dwell_menu();
  const MenuItem* item = screenshots::dwell::item_at(menu_items_, at.x, at.y);
  if (item == nullptr) return false;
  // A press on the panel between rows is swallowed; the rest run their action.
  if (item->action.kind != screenshots::dwell::kNone) apply_dwell(item->action);
  return true;
}

void ShotAreaPickerView::move_over_dwell_menu(PointF at) {
  if (!state_.dwell_menu_at) return;
  const size_t presets = screenshot_settings().fixed_size_presets.size();
  if (dwell_menu::dwell_pointer_moved(state_, at, presets, float(width()), float(height())))
    relayout();
  const MenuItem* item = screenshots::dwell::item_at(menu_items_, at.x, at.y);
  if (item != nullptr && !item->tip.empty())
    QToolTip::showText(
        mapToGlobal(QPoint(int(item->rect.x), int(item->rect.y + item->rect.height))),
        QString::fromStdString(item->tip), this);
  else
    QToolTip::hideText();
}

bool ShotAreaPickerView::take_dwell_key(const QKeyEvent& event) {
  if (!state_.dwell_menu_at) return false;
  screenshots::dwell::DwellKey key;
  key.text = keys::key_name(event);
  const Qt::KeyboardModifiers mods = event.modifiers();
  key.shift = mods & Qt::ShiftModifier;
  key.cmd = mods & Qt::ControlModifier;
  key.ctrl = mods & Qt::MetaModifier;
  key.alt = mods & Qt::AltModifier;
  screenshots::dwell::DwellShortcuts shortcuts;
  if (!app_.isNull()) {
    shortcuts.ocr_copy = app_->settings.shortcuts.screenshot.dwell_ocr_copy;
    shortcuts.pin = app_->settings.shortcuts.screenshot.dwell_pin;
  }
  Effects effects = dwell_menu::dwell_key(state_, key, screenshot_settings(), shortcuts,
                                          float(width()), float(height()));
  if (!effects.taken) return false;
  perform(std::move(effects));
  return true;
}

void ShotAreaPickerView::paint_dwell_menu(QPainter& painter) {
  if (menu_items_.empty()) return;
  bool dark = true;
  if (!app_.isNull()) {
    const auto mode = app_->settings.general.theme;
    dark = mode == vexil_app::settings::ThemeMode::Dark ||
           (mode == vexil_app::settings::ThemeMode::System && theme::system_prefers_dark());
  }
  const MenuColours& c = menu_colours(dark);
  // Items wholly outside the repainted area are skipped (a panel with the reach of its shadow).
  const QRectF clip =
      painter.hasClipping() ? painter.clipBoundingRect() : QRectF(QPointF(0, 0), QSizeF(size()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const MenuItem& item : menu_items_) {
    const QRectF r = box(item.rect);
    const bool panel = item.part == Part::Panel || item.part == Part::Flyout;
    const qreal reach = panel ? kShadowReach : 1;
    if (!r.adjusted(-reach, -reach, reach, reach).intersects(clip)) continue;
    const QPointF centre = r.center();
    switch (item.part) {
      case Part::Panel:
      case Part::Flyout: {
        // On whole points the panel's look is copied from its cached drawing.
        const QPointF corner = r.topLeft() - QPointF(kShadowReach, kShadowReach);
        if (corner == corner.toPoint() && painter.deviceTransform().type() == QTransform::TxNone)
          painter.drawImage(corner,
                            panel_chrome(r.size(), c, painter.device()->devicePixelRatioF()));
        else
          paint_chrome(painter, r, c);
        break;
      }
      case Part::Row: {
        painter.setPen(Qt::NoPen);
        if (item.hovered) {
          painter.setBrush(c.hover);
          painter.drawRoundedRect(r, 8, 8);
        }
        paint_icon(painter, item.icon, c.text, QPointF(r.x() + 8 + 8, centre.y()), 16);
        painter.setFont(ui_font(12, 500));
        painter.setPen(c.text);
        const QRectF label = box(item.label_box);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(QString::fromStdString(item.text),
                                                          Qt::ElideRight, int(label.width())));
        break;
      }
      case Part::Pill: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.hovered ? c.hover : c.chip);
        painter.drawRoundedRect(r, 4, 4);
        painter.setFont(ui_font(11, 500));
        painter.setPen(c.secondary);
        const QRectF text(r.x() + 6, r.y(), r.width() - 6 - 6 - 10 - 2, r.height());
        painter.drawText(text, Qt::AlignCenter, QString::fromStdString(item.text));
        paint_icon(painter, item.icon, c.secondary, QPointF(r.right() - 6 - 5, centre.y()), 10);
        break;
      }
      case Part::Square:
      case Part::Annotate:
        painter.setPen(Qt::NoPen);
        if (item.hovered || item.chip_background || item.part == Part::Annotate) {
          painter.setBrush(item.hovered ? c.hover : c.chip);
          painter.drawRoundedRect(r, 4, 4);
        }
        paint_icon(painter, item.icon, c.text, centre, 12);
        break;
      case Part::Badge: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.chip);
        painter.drawRoundedRect(r, 4, 4);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        mono.setWeight(QFont::Medium);
        painter.setFont(mono);
        painter.setPen(c.secondary);
        painter.drawText(r, Qt::AlignCenter, QString::fromStdString(item.text));
        break;
      }
      case Part::Chevron:
        paint_icon(painter, "caret-right", c.secondary, centre, 12);
        break;
    }
  }
  painter.restore();
}

}  // namespace vexil_ui::windows::screenshots::area_picker
