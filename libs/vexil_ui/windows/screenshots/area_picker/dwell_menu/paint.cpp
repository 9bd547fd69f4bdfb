#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/paint.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <utility>

#include "vexil_ui/icons/icons.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {

// Named rather than anonymous: the library builds in unity batches, where other files have
// helpers of the same names.
namespace menu_look {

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

QRectF box(const Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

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

}  // namespace menu_look

void paint_menu(QPainter& painter, const std::vector<MenuItem>& items, bool dark, QSizeF view) {
  using namespace menu_look;
  if (items.empty()) return;
  const MenuColours& c = menu_colours(dark);
  // Items wholly outside the repainted area are skipped (a panel with the reach of its shadow).
  const QRectF clip =
      painter.hasClipping() ? painter.clipBoundingRect() : QRectF(QPointF(0, 0), view);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const MenuItem& item : items) {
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

}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
