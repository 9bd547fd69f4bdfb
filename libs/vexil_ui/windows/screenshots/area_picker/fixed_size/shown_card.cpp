// The fixed-size card as one panel shows it: laid out while the picker holds an editor, the
// caret placed in a field by the pointer, and the card painted in the picker's dark or light
// palette.
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/shown_card.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

// The fixed-size fields' text: a 12 px monospace font, 8 px in from the field's left edge.
QFont field_font() {
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  return mono;
}
constexpr qreal kFieldTextInset = 8;

// The caret index nearest to `x` (widget points) in a field at `left` showing `text`.
size_t field_index_at(const std::string& text, qreal left, qreal x) {
  const QFontMetricsF metrics(field_font());
  const QString shown = QString::fromStdString(text);
  const qreal dx = x - left - kFieldTextInset;
  size_t best = 0;
  qreal best_distance = std::abs(dx);
  for (int i = 1; i <= shown.size(); ++i) {
    const qreal distance = std::abs(dx - metrics.horizontalAdvance(shown.left(i)));
    if (distance < best_distance) {
      best = size_t(i);
      best_distance = distance;
    }
  }
  return best;
}

// The selection behind the active field's text, else its caret.
void paint_field_caret(QPainter& painter, const QRectF& field, const FixedSizeEditor& e,
                       const QColor& accent) {
  const QFontMetricsF metrics(field_font());
  const QString shown = QString::fromStdString(e.text);
  const auto x_of = [&](size_t i) {
    return field.x() + kFieldTextInset +
           metrics.horizontalAdvance(shown.left(int(std::min(i, e.text.size()))));
  };
  const qreal top = field.center().y() - metrics.height() / 2;
  painter.save();
  painter.setPen(Qt::NoPen);
  if (e.anchor != e.caret) {
    QColor tint = accent;
    tint.setAlpha(89);
    painter.setBrush(tint);
    const qreal a = x_of(std::min(e.anchor, e.caret)), b = x_of(std::max(e.anchor, e.caret));
    painter.drawRect(QRectF(a, top, b - a, metrics.height()));
  } else {
    painter.setBrush(accent);
    painter.drawRect(QRectF(x_of(e.caret), top, 1, metrics.height()));
  }
  painter.restore();
}

struct CardColours {
  QColor button, row, hover, divider, control, border, text, secondary, tertiary, on_accent, accent,
      badge;
};

const CardColours& card_colours(bool dark) {
  static const CardColours kDark{
      QColor(0x13, 0x13, 0x18),  QColor(255, 255, 255, 18), QColor(0x25, 0x25, 0x2C),
      QColor(255, 255, 255, 15), QColor(255, 255, 255, 31), QColor(255, 255, 255, 18),
      QColor(0xF4, 0xF4, 0xF6),  QColor(0x98, 0x98, 0xA4),  QColor(0x8A, 0x8A, 0x94),
      QColor(0x08, 0x08, 0x0B),  QColor(0x9B, 0x8C, 0xFF),  QColor(0x9B, 0x8C, 0xFF, 36)};
  static const CardColours kLight{
      QColor(255, 255, 255),    QColor(0, 0, 0, 15),      QColor(0xDB, 0xDB, 0xE1),
      QColor(0, 0, 0, 36),      QColor(0, 0, 0, 64),      QColor(0, 0, 0, 64),
      QColor(0x1D, 0x1D, 0x1F), QColor(0x4A, 0x4A, 0x50), QColor(0x6E, 0x6E, 0x73),
      QColor(255, 255, 255),    QColor(0x6C, 0x5C, 0xE7), QColor(0x6C, 0x5C, 0xE7, 38)};
  return dark ? kDark : kLight;
}

QRectF card_box(const Box& b) { return QRectF(b.x, b.y, b.width, b.height); }

std::string text_of(std::string_view key) { return i18n::manager::lookup_message(key); }

CardTexts card_texts() {
  CardTexts t;
  t.title = text_of("shot-fixed-editor-title");
  t.position = text_of("shot-fixed-position");
  t.size = text_of("shot-fixed-size");
  t.delay = text_of("shot-fixed-delay");
  t.lock = text_of("shot-fixed-aspect");
  t.secs = text_of("shot-fixed-secs");
  t.presets = text_of("shot-fixed-presets");
  t.save_preset = text_of("shot-fixed-save-preset");
  t.manage = text_of("shot-fixed-manage");
  t.cancel = text_of("common-cancel");
  t.apply = text_of("common-apply");
  return t;
}

void icon_at(QPainter& painter, vexil_icons::Icon icon, const QColor& colour, QPointF centre,
             qreal side) {
  icons::paint_icon(painter, icon, colour,
                    QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

std::optional<vexil_icons::Icon> named(std::string_view name) {
  for (std::size_t i = 0; i < vexil_icons::ICON_COUNT; ++i)
    if (vexil_icons::source(vexil_icons::icon_at(i)).name == name) return vexil_icons::icon_at(i);
  return std::nullopt;
}

QFont card_font(int pixels, int weight) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(pixels);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The card's frame: the backdrop, the card with its shadow, the header, the close button, the
// presets drop-down and the dividers. Answers false for the other parts.
bool paint_frame_part(QPainter& painter, const CardItem& item, const CardColours& c) {
  const QRectF r = card_box(item.rect);
  switch (item.part) {
    case CardPart::Scrim:
      painter.fillRect(r, QColor(0, 0, 0, 102));
      return true;
    case CardPart::Card:
      for (int i = 4; i >= 1; --i) {
        const qreal g = 8.0 * i;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 102 / 4));
        painter.drawRoundedRect(r.translated(0, 12).adjusted(-g / 2, -g / 2, g / 2, g / 2),
                                12 + g / 2, 12 + g / 2);
      }
      painter.setBrush(c.button);
      painter.setPen(QPen(c.border, 1));
      painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      return true;
    case CardPart::Header:
      painter.setPen(c.divider);
      painter.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
      painter.setFont(card_font(13, 600));
      painter.setPen(c.text);
      painter.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(item.text));
      return true;
    case CardPart::Close:
      if (const auto x = named("x")) icon_at(painter, *x, c.tertiary, r.center(), 14);
      return true;
    case CardPart::Drop:
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(c.button);
      painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
      return true;
    case CardPart::Divider:
      painter.fillRect(r, c.divider);
      return true;
    default:
      return false;
  }
}

// The card's controls: check boxes, labels, fields with their caret, steppers, notes, the
// presets button, Cancel and Apply, and the drop-down's entries.
void paint_control_part(QPainter& painter, const CardItem& item, const CardColours& c,
                        const FixedSizeEditor* editor) {
  const QRectF r = card_box(item.rect);
  switch (item.part) {
    case CardPart::Check:
      painter.setPen(QPen(item.on ? c.accent : c.control, 1));
      painter.setBrush(item.on ? c.accent : c.button);
      painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      if (item.on)
        if (const auto check = named("check")) icon_at(painter, *check, Qt::white, r.center(), 12);
      break;
    case CardPart::Label:
      painter.setFont(card_font(12, 500));
      painter.setPen(c.text);
      painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(item.text));
      break;
    case CardPart::Field: {
      painter.setPen(QPen(item.on ? c.accent : c.divider, 1));
      painter.setBrush(c.row);
      painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      painter.setFont(field_font());
      if (item.on && editor) paint_field_caret(painter, r, *editor, c.accent);
      painter.setPen(c.text);
      painter.drawText(r.adjusted(kFieldTextInset, 0, -24, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(item.text));
      break;
    }
    case CardPart::Stepper:
      if (const auto caret = named(item.text == "up" ? "caret-up" : "caret-down"))
        icon_at(painter, *caret, c.tertiary, r.center(), 8);
      break;
    case CardPart::Note:
      painter.setFont(card_font(11, 400));
      painter.setPen(c.secondary);
      painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(item.text));
      break;
    case CardPart::PresetButton:
      painter.setPen(Qt::NoPen);
      painter.setBrush(item.on ? c.hover : Qt::transparent);
      painter.drawRoundedRect(r, 8, 8);
      painter.setFont(card_font(12, 400));
      painter.setPen(c.text);
      painter.drawText(r.adjusted(10, 0, -26, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(item.text));
      if (const auto caret = named("caret-down"))
        icon_at(painter, *caret, c.tertiary, QPointF(r.right() - 16, r.center().y()), 12);
      break;
    case CardPart::Cancel:
    case CardPart::Apply: {
      const bool apply = item.part == CardPart::Apply;
      painter.setPen(Qt::NoPen);
      painter.setBrush(apply ? c.accent : Qt::transparent);
      painter.drawRoundedRect(r, 8, 8);
      painter.setFont(card_font(13, apply ? 500 : 400));
      painter.setPen(apply ? c.on_accent : c.secondary);
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(item.text));
      break;
    }
    case CardPart::Entry:
      painter.setPen(Qt::NoPen);
      if (item.on) {
        painter.setBrush(c.hover);
        painter.drawRoundedRect(r, 6, 6);
      }
      painter.setFont(card_font(12, item.on ? 600 : 400));
      painter.setPen(c.text);
      painter.drawText(r.adjusted(8, 0, -26, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(item.text));
      if (item.on)
        if (const auto check = named("check"))
          icon_at(painter, *check, c.accent, QPointF(r.right() - 14, r.center().y()), 12);
      break;
    default:
      break;
  }
}
}  // namespace

QRegion ShownCard::relayout(const FixedSizeEditor* editor,
                            const std::vector<FixedSizePreset>& presets, float view_width,
                            float view_height) {
  std::vector<CardItem> next;
  if (editor != nullptr) next = card_items(*editor, presets, card_texts(), view_width, view_height);
  if (next == items_) return {};
  // The backdrop dims the whole panel: it comes and goes as a whole.
  const bool whole = next.empty() != items_.empty();
  QRegion dirty;
  if (whole) {
    dirty = QRegion(0, 0, int(view_width), int(view_height));
  } else {
    for (const auto* items : {&items_, &next})
      for (const CardItem& item : *items)
        if (item.part != CardPart::Scrim)
          dirty += card_box(item.rect).adjusted(-40, -40, 40, 40).toAlignedRect();
  }
  items_ = std::move(next);
  return dirty;
}

const CardItem* ShownCard::item_at(PointF at) const { return card_item_at(items_, at.x, at.y); }

void ShownCard::press_field(FixedSizeEditor& editor, float field_left, PointF at,
                            bool double_click) {
  if (double_click) {
    select_field_text(editor);
    return;
  }
  place_field_caret(editor, field_index_at(editor.text, field_left, at.x), false);
  field_drag_ = true;
  field_drag_left_ = field_left;
}

bool ShownCard::dragging_field(const FixedSizeEditor* editor) const {
  return field_drag_ && editor != nullptr && editor->active.has_value();
}

bool ShownCard::drag_field(FixedSizeEditor& editor, PointF at) {
  const size_t index = field_index_at(editor.text, field_drag_left_, at.x);
  if (index == editor.caret) return false;
  place_field_caret(editor, index, true);
  return true;
}

void ShownCard::paint(QPainter& painter, const FixedSizeEditor* editor, bool dark) const {
  if (items_.empty()) return;
  const CardColours& c = card_colours(dark);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const CardItem& item : items_) {
    painter.setOpacity(item.enabled ? 1.0 : (item.part == CardPart::Check ? 0.45 : 0.4));
    if (!paint_frame_part(painter, item, c)) paint_control_part(painter, item, c, editor);
  }
  painter.restore();
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
