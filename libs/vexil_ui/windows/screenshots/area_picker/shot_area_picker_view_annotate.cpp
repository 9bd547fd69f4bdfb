// The panel's side of drawing on the selection: the layers shown over the frozen still (the
// committed ones burnt into the selection's crop once per change, the gesture's preview drawn
// over that where it lies, annotate/image.h), and the annotate bar beside the selection.
#include <QFont>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QToolTip>
#include <algorithm>

#include "vexil_app/overlay/geometry.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/hsv.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

using theme::Role;
using vexil_icons::Icon;

// The colour roles of the bar, its rows and the colour dialog, from the program's theme.
struct PickerTheme {
  QColor surface, surface_muted, outline, text, text_muted, accent, accent_soft;
};

PickerTheme theme_from(const theme::ThemePalette& p) {
  return {theme::to_qcolor(p[Role::Surface]),       theme::to_qcolor(p[Role::FillSubtle]),
          theme::to_qcolor(p[Role::BorderStrong]),  theme::to_qcolor(p[Role::Text]),
          theme::to_qcolor(p[Role::TextSecondary]), theme::to_qcolor(p[Role::Accent]),
          theme::to_qcolor(p[Role::AccentFaint])};
}

const PickerTheme& picker_theme(const state::AppState* app) {
  static const PickerTheme kDark = theme_from(theme::dark_palette());
  static const PickerTheme kLight = theme_from(theme::light_palette());
  return app == nullptr || theme::is_dark(app->settings.general.theme) ? kDark : kLight;
}

// How a variant button draws its shape: an icon, or a box (wide for ellipses) with its corner
// radius, outlined or filled.
struct VariantGlyph {
  std::optional<Icon> icon;
  qreal radius = 2;
  bool wide = false;
  bool filled = false;
};
VariantGlyph variant_glyph(annotate::PickerVariant v) {
  using V = annotate::PickerVariant;
  switch (v) {
    case V::arrow:
      return {Icon::ArrowUpRight, 2, false, false};
    case V::curved_arrow:
      return {Icon::RoundedCorner, 2, false, false};
    case V::rectangle:
    case V::filled_rectangle:
      return {std::nullopt, 2, false, v == V::filled_rectangle};
    case V::rounded:
    case V::filled_rounded:
      return {std::nullopt, 5, false, v == V::filled_rounded};
    case V::ellipse:
    case V::filled_ellipse:
      return {std::nullopt, 8, true, v == V::filled_ellipse};
    case V::circle:
    case V::filled_circle:
      return {std::nullopt, 7, false, v == V::filled_circle};
    case V::polygon:
    case V::filled_polygon:
      return {std::nullopt, 2, false, v == V::filled_polygon};
    default:
      return {};
  }
}

Icon bar_icon(const annotate::BarButton& b) {
  if (const auto* tool = std::get_if<annotate::Tool>(&b.arg);
      tool && b.kind == PickerActionKind::kChooseTool)
    return picker_tools::tool_icon(*tool);
  switch (b.kind) {
    case PickerActionKind::kContinueInEditor:
      return Icon::PencilSimple;
    case PickerActionKind::kRecordArea:
      return Icon::VideoCamera;
    case PickerActionKind::kUndo:
      return Icon::ArrowUUpLeft;
    case PickerActionKind::kRedo:
      return Icon::ArrowUUpRight;
    case PickerActionKind::kClose:
      return Icon::X;
    case PickerActionKind::kCopy:
      return Icon::Copy;
    default:
      return Icon::DownloadSimple;
  }
}

// (299 R + 587 G + 114 B) / 256 above 624: a light colour gets a grey ring.
bool light_colour(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (299 * r + 587 * g + 114 * b) / 256 > 624;
}

}  // namespace

RectF ShotAreaPickerView::bar_room() const {
  return annotate::bar_room(state_, float(width()), float(height()));
}

QRectF ShotAreaPickerView::annotate_bar_rect() const {
  const auto rect = selection_rect(state_);
  if (!rect) return {};
  const RectF room = bar_room();
  const bool folded = annotate::bar_folded(room);
  const PointF at = annotate::place_annotate_bar(*rect, room);
  return QRectF(at.x, at.y, annotate::annotate_bar_width(folded),
                annotate::annotate_bar_height(folded));
}

QRect ShotAreaPickerView::annotate_region() const {
  QRect region;
  const auto rect = selection_rect(state_);
  if (!rect) return region;
  if (!state_.annotate.doc.layers().empty() || state_.annotate.drag || state_.annotate.text_edit)
    region =
        QRectF(rect->x, rect->y, rect->width, rect->height).toAlignedRect().adjusted(-2, -2, 2, 2);
  if (state_.annotate.text_edit)
    region |= text_box_.box_rect(state_).toAlignedRect().adjusted(-4, -4, 64, 4);
  if (state_.annotate.color_dialog != annotate::kDialogClosed) {
    const PointF d = place_color_dialog(float(width()), float(height()));
    region |= QRectF(d.x, d.y, annotate::kColorDialogWidth, annotate::kColorDialogHeight)
                  .toAlignedRect()
                  .adjusted(-2, -2, 2, 14);
  }
  if (annotate::annotate_bar_visible(state_)) {
    // The row takes 46 points above or below the bar.
    region |= annotate_bar_rect().toAlignedRect().adjusted(-2, -50, 2, 56);
  }
  return region;
}

QRect ShotAreaPickerView::preview_region() const {
  const auto rect = selection_rect(state_);
  const auto layer = annotate::drag_preview_layer(state_.annotate);
  if (!rect || !layer) return {};
  const annotate::PickerAnnotateState& a = state_.annotate;
  // The pixels the drawing may touch (annotate/image.h), in view points.
  const uint32_t cw = uint32_t(std::max(a.canvas_width, 1.0f));
  const uint32_t ch = uint32_t(std::max(a.canvas_height, 1.0f));
  const annotate::PixelRect px = annotate::preview_pixel_bounds(*layer, cw, ch);
  const double sx = rect->width / double(cw), sy = rect->height / double(ch);
  const QRectF area(rect->x + px.left * sx, rect->y + px.top * sy, (px.right - px.left) * sx,
                    (px.bottom - px.top) * sy);
  return area.toAlignedRect().adjusted(-2, -2, 2, 2) &
         QRectF(rect->x, rect->y, rect->width, rect->height).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void ShotAreaPickerView::refresh_annotation() {
  const annotate::PickerAnnotateState& a = state_.annotate;
  const QRegion dirty = drawing_.follow(state_, annotate_region(), preview_region());
  // The input method follows the text box.
  const bool typing = a.text_edit.has_value();
  if (testAttribute(Qt::WA_InputMethodEnabled) != typing) {
    setAttribute(Qt::WA_InputMethodEnabled, typing);
    if (!typing) text_box_.drop_composition();
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  }
  if (typing) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  if (!dirty.isEmpty()) update(dirty);
}

void ShotAreaPickerView::refresh_annotation_image() {
  drawing_.refresh_image(state_, float(width()), float(height()));
}

void ShotAreaPickerView::paint_annotation_image(QPainter& painter) {
  drawing_.paint(painter, state_);
  const auto rect = selection_rect(state_);
  if (!rect || state_.closing) return;
  // The selected arrow's handles: its ends in the accent, ringed white; its knots hollow.
  const PickerTheme& t = picker_theme(app_.data());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const annotate::ArrowHandle& h : annotate::arrow_handles(state_.annotate, *rect)) {
    const qreal d = h.knot ? 10 : 12;
    painter.setPen(QPen(h.knot ? t.accent : QColor(Qt::white), 2));
    painter.setBrush(h.knot ? t.surface : t.accent);
    painter.drawEllipse(QRectF(h.at.x - d / 2 + 1, h.at.y - d / 2 + 1, d - 2, d - 2));
  }
  painter.restore();
}

void ShotAreaPickerView::paint_annotate_bar(QPainter& painter) {
  const PickerTheme& t = picker_theme(app_.data());
  const auto rect = selection_rect(state_);
  if (!rect || state_.closing || !annotate::annotate_bar_visible(state_)) return;
  const RectF room = bar_room();
  const bool folded = annotate::bar_folded(room);
  const PointF at = annotate::place_annotate_bar(*rect, room);
  const QRectF bar = annotate_bar_rect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 89));
  painter.drawRoundedRect(bar.translated(0, 4), 12, 12);
  painter.setPen(QPen(t.outline, 1));
  painter.setBrush(t.surface);
  painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  const annotate::PickerAnnotateState& a = state_.annotate;
  const float top = at.y + (annotate::kBarHeight - annotate::kBarButton) / 2;
  for (const annotate::BarButton& b : annotate::annotate_bar_buttons(folded)) {
    if (b.separator) {
      painter.fillRect(QRectF(at.x + b.x, at.y + b.y + 12, 1, 20), t.outline);
      continue;
    }
    const QRectF button(at.x + b.x, top + b.y, annotate::kBarButton, annotate::kBarButton);
    const QRectF glyph = button.adjusted(8, 8, -8, -8);
    if (b.kind == PickerActionKind::kTogglePalette) {
      const uint32_t rgb = vexil_app::overlay::OverlayColor::parse(a.style.color)
                               .value_or(vexil_app::overlay::OverlayColor{0xEF4444})
                               .value &
                           0xFFFFFF;
      painter.setPen(QPen(light_colour(rgb) ? QColor(200, 200, 200) : t.outline, 1));
      painter.setBrush(QColor::fromRgb(QRgb(rgb)));
      painter.drawEllipse(glyph.adjusted(0.5, 0.5, -0.5, -0.5));
      continue;
    }
    const bool current =
        b.kind == PickerActionKind::kChooseTool && a.tool && b.arg == annotate::PickerArg(*a.tool);
    if (current) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(t.accent_soft);
      painter.drawRoundedRect(button, 8, 8);
    }
    const bool faded = (b.kind == PickerActionKind::kUndo && a.doc.undo_history().empty()) ||
                       (b.kind == PickerActionKind::kRedo && a.doc.redo_history().empty());
    QColor ink = current ? t.accent : t.text_muted;
    if (faded) ink.setAlphaF(0.35f);
    icons::paint_icon(painter, bar_icon(b), ink, glyph);
  }
  painter.restore();
  if (const auto row = annotate::annotate_row(a, *rect, at, room.y + room.height, folded))
    paint_annotate_row(painter, *row);
}

void ShotAreaPickerView::move_over_annotate_bar(PointF at) {
  QString text;
  QPoint place;  // the tip's top-left corner in the view
  if (const auto rect = selection_rect(state_);
      rect && annotate::annotate_bar_visible(state_) && !state_.dwell_menu_at) {
    const RectF room = bar_room();
    const bool folded = annotate::bar_folded(room);
    const PointF origin = annotate::place_annotate_bar(*rect, room);
    const auto row =
        annotate::annotate_row(state_.annotate, *rect, origin, room.y + room.height, folded);
    // Below the element, clear of the bar and of the row open beside it.
    float below = origin.y + annotate::annotate_bar_height(folded) + 4;
    if (row) below = std::max(below, row->frame.y + row->frame.height + 4);
    if (const auto button = annotate::annotate_bar_hit(origin, at, folded)) {
      if (const std::optional<annotate::BarTip> tip = annotate::annotate_bar_tip(*button)) {
        text = i18n::manager::t(tip->label_id);
        if (tip->key != 0) text += QStringLiteral(" (%1)").arg(QChar(tip->key));
      }
      place = QPoint(int(origin.x + button->x), int(below));
    } else if (const auto item = row ? annotate::annotate_row_hit(*row, at) : std::nullopt) {
      if (const auto label = annotate::annotate_row_tip(*item)) text = i18n::manager::t(*label);
      place = QPoint(int(item->rect.x), int(below));
    }
  }
  if (text == bar_tip_) return;
  bar_tip_ = text;
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(mapToGlobal(place), text, this);
}

void ShotAreaPickerView::paint_annotate_row(QPainter& painter, const annotate::AnnotateRow& row) {
  const PickerTheme& t = picker_theme(app_.data());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(row.frame.x, row.frame.y, row.frame.width, row.frame.height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 89));
  painter.drawRoundedRect(frame.translated(0, 3), 12, 12);
  painter.setPen(QPen(t.outline, 1));
  painter.setBrush(t.surface);
  painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  for (const annotate::RowItem& it : row.items) {
    const QRectF r(it.rect.x, it.rect.y, it.rect.width, it.rect.height);
    if (it.divider) {
      painter.fillRect(r, t.outline);
      continue;
    }
    if (it.kind == PickerActionKind::kPickColor || it.kind == PickerActionKind::kPickTextColor ||
        it.kind == PickerActionKind::kOpenColorDialog) {
      // Swatches: a filled circle, ringed in the text colour when chosen.
      painter.setPen(QPen(it.selected ? t.text : t.outline, 2));
      painter.setBrush(it.plus ? t.surface_muted : QColor::fromRgb(QRgb(it.rgb)));
      painter.drawEllipse(r.adjusted(1, 1, -1, -1));
      if (it.plus) icons::paint_icon(painter, Icon::Plus, t.text_muted, r.adjusted(5, 5, -5, -5));
      continue;
    }
    if (it.selected) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(t.accent_soft);
      painter.drawRoundedRect(r, 8, 8);
    }
    const QColor ink = it.selected ? t.accent : t.text_muted;
    if (it.kind == PickerActionKind::kSetTextSize || it.kind == PickerActionKind::kToggleBold) {
      QFont font = painter.font();
      font.setPixelSize(13);
      font.setBold(it.kind == PickerActionKind::kToggleBold);
      painter.setFont(font);
      painter.setPen(it.kind == PickerActionKind::kToggleBold && !it.selected ? t.text : ink);
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(it.text));
      continue;
    }
    // Variant glyphs.
    const auto* variant = std::get_if<annotate::PickerVariant>(&it.arg);
    if (variant == nullptr) continue;
    const QColor current = QColor::fromRgb(QRgb(it.rgb));
    const QPointF c = r.center();
    const VariantGlyph glyph = variant_glyph(*variant);
    if (const auto mosaic = annotate::variant_mosaic_style(*variant)) {
      painters::paint_mosaic_glyph(painter, vexil_app::overlay::OverlayMosaicStyle(*mosaic),
                                   QRectF(c.x() - 8, c.y() - 8, 16, 16), ink);
    } else if (*variant == annotate::PickerVariant::straight) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRoundedRect(QRectF(c.x() - 7, c.y() - 1, 14, 2), 1, 1);
    } else if (glyph.icon) {
      icons::paint_icon(painter, *glyph.icon, ink, QRectF(c.x() - 8, c.y() - 8, 16, 16));
    } else {
      const bool filled = glyph.filled;
      QRectF box(c.x() - 7, c.y() - 7, 14, 14);
      const qreal radius = glyph.radius;
      if (glyph.wide) box = QRectF(c.x() - 8, c.y() - 5.5, 16, 11);
      painter.setPen(filled ? QPen(Qt::NoPen) : QPen(current, 2));
      painter.setBrush(filled ? QBrush(current) : QBrush(Qt::NoBrush));
      // The outline is drawn 1 point in, so its corners round 1 point less.
      painter.drawRoundedRect(filled ? box : box.adjusted(1, 1, -1, -1),
                              filled ? radius : radius - 1, filled ? radius : radius - 1);
    }
  }
  painter.restore();
}

void ShotAreaPickerView::paint_color_dialog(QPainter& painter) {
  const PickerTheme& t = picker_theme(app_.data());
  const annotate::PickerAnnotateState& a = state_.annotate;
  if (a.color_dialog == annotate::kDialogClosed || state_.closing) return;
  const PointF d = place_color_dialog(float(width()), float(height()));
  auto at = [&](const RectF& r) { return QRectF(d.x + r.x, d.y + r.y, r.width, r.height); };
  const QRectF dialog(d.x, d.y, annotate::kColorDialogWidth, annotate::kColorDialogHeight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 89));
  painter.drawRoundedRect(dialog.translated(0, 6), 12, 12);
  painter.setPen(QPen(t.outline, 1));
  painter.setBrush(t.surface);
  painter.drawRoundedRect(dialog.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  // The colour being edited and its hex value.
  const QString hex = QString::fromStdString(theme::hsv_to_hex(a.hue, a.saturation, a.value));
  const QRectF swatch(d.x + 17, d.y + 13, 22, 22);
  painter.setPen(QPen(t.outline, 1));
  painter.setBrush(QColor(hex));
  painter.drawRoundedRect(swatch, 6, 6);
  QFont font = painter.font();
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(t.text);
  painter.drawText(QRectF(swatch.right() + 10, swatch.y(), 160, swatch.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, hex);
  // The square and the bar, each with its knob.
  const QRectF square = at(annotate::kDialogSquare);
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(square, 6, 6);
  painter.setClipPath(clip, Qt::IntersectClip);
  painters::paint_quads(painter, painters::saturation_value_square(square, a.hue));
  painter.restore();
  const QPointF knob(square.x() + square.width() * a.saturation,
                     square.y() + square.height() * (1 - a.value));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawEllipse(knob, 6, 6);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawEllipse(knob, 6, 6);
  const QRectF bar = at(annotate::kDialogHueBar);
  painter.save();
  QPainterPath bar_clip;
  bar_clip.addRoundedRect(bar, 8, 8);
  painter.setClipPath(bar_clip, Qt::IntersectClip);
  painters::paint_quads(painter, painters::hue_bar(bar));
  painter.restore();
  const QPointF hue_knob(d.x + annotate::hue_knob_x(a), bar.center().y());
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(painters::hsv_colour(a.hue, 1, 1));
  painter.drawEllipse(hue_knob, 8, 8);
  // Cancel and Apply.
  const struct {
    RectF r;
    const char* id;
    bool accent;
  } buttons[] = {{annotate::kDialogCancel, "common-cancel", false},
                 {annotate::kDialogApply, "common-apply", true}};
  for (const auto& b : buttons) {
    const QRectF r = at(b.r);
    painter.setPen(b.accent ? Qt::NoPen : QPen(t.outline, 1));
    painter.setBrush(b.accent ? t.accent : t.surface_muted);
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setPen(b.accent ? QColor(Qt::white) : t.text);
    painter.drawText(r, Qt::AlignCenter,
                     QString::fromStdString(i18n::manager::lookup_message(b.id)));
  }
  painter.restore();
}

}  // namespace vexil_ui::windows::screenshots::area_picker
