// How the recorder paints on its picker panel: the recording toolbar and its menus, the playback
// bar and its popover, the export dialog and progress card, and the area's newest frame with the
// layers where the panel covers it.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/recordings/area_recording/recorder_look.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;
using vexil_icons::Icon;

QColor qc(const theme::ThemePalette& pal, theme::Role role) { return theme::to_qcolor(pal[role]); }

// A soft drop shadow: rings of faint black growing around the shape moved down by `drop`. The
// rings are drawn once into an image per shape size and look (a few are kept), then copied: the
// bars repaint with each playback frame and the rings cost many antialiased fills each time.
void soft_shadow(QPainter& painter, const QRectF& shape, qreal radius, qreal drop, int alpha) {
  constexpr int kRings = 8;
  constexpr qreal kReach = kRings * 1.5;
  struct Cached {
    QSizeF size;
    qreal radius, drop, dpr;
    int alpha;
    QImage image;
  };
  static std::vector<Cached> cache;
  const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  auto found = std::find_if(cache.begin(), cache.end(), [&](const Cached& c) {
    return c.size == shape.size() && c.radius == radius && c.drop == drop && c.alpha == alpha &&
           c.dpr == dpr;
  });
  if (found == cache.end()) {
    const QSizeF extent(shape.width() + 2 * kReach, shape.height() + 2 * kReach + drop);
    QImage image((extent * dpr).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF at(kReach, kReach, shape.width(), shape.height());
    for (int i = kRings; i >= 1; --i) {
      p.setBrush(QColor(0, 0, 0, alpha / kRings));
      p.drawRoundedRect(at.translated(0, drop).adjusted(-i * 1.5, -i * 1.5 + 4, i * 1.5, i * 1.5),
                        radius + i * 1.5, radius + i * 1.5);
    }
    p.end();
    constexpr size_t kKept = 8;
    if (cache.size() >= kKept) cache.erase(cache.begin());
    cache.push_back({shape.size(), radius, drop, dpr, alpha, std::move(image)});
    found = cache.end() - 1;
  }
  painter.drawImage(shape.topLeft() - QPointF(kReach, kReach), found->image);
}

Icon icon_named(const std::string& name) {
  static const std::pair<const char*, Icon> kIcons[] = {
      {"record", Icon::Record},
      {"stop", Icon::Stop},
      {"pause", Icon::Pause},
      {"keyboard", Icon::Keyboard},
      {"arrow-u-up-left", Icon::ArrowUUpLeft},
      {"arrow-u-up-right", Icon::ArrowUUpRight},
      {"arrows-out-line-horizontal", Icon::ArrowsOutLineHorizontal},
      {"x", Icon::X},
      {"arrows-clockwise", Icon::ArrowsClockwise},
      {"cursor", Icon::Cursor},
      {"pencil-simple", Icon::PencilSimple},
      {"number-circle-one", Icon::NumberCircleOne},
      {"text-t", Icon::TextT},
      {"highlighter", Icon::Highlighter},
      {"square", Icon::Square},
      {"play", Icon::Play},
      {"download-simple", Icon::DownloadSimple},
      {"folder", Icon::Folder},
      {"copy", Icon::Copy},
  };
  for (const auto& [n, icon] : kIcons)
    if (name == n) return icon;
  return Icon::X;
}

}  // namespace

void RegionRecorder::paint(QPainter& painter) {
  if (!state_) return;
  const auto sel = hooks_.selection ? hooks_.selection() : std::nullopt;
  if (!sel) return;
  if (state_->covered) paint_frame(painter, *sel);
  // Laid out once if nothing is yet; a relayout asks for a paint, so not on every one (playback
  // has no toolbar, only its bar).
  if (state_->phase == RegionPhase::Playback ? !play_bar_.has_value() : toolbar_.items.empty())
    relayout();
  if (!hooks_.palette) return;
  const theme::ThemePalette& pal = hooks_.palette();
  if (state_->phase != RegionPhase::Playback) paint_toolbar(painter, pal);
  if (play_bar_) paint_play_bar(painter, pal);
  if (dialog_) paint_dialog(painter, pal);
  if (progress_) paint_export_progress(painter, pal);
  if (popover_) {
    // The same look as the toolbar's menu row.
    ToolbarLayout row;
    row.menu_row = popover_->frame;
    for (const auto& p : popover_->items) row.menu_items.push_back(p.item);
    std::swap(row, toolbar_);
    paint_toolbar(painter, pal);
    std::swap(row, toolbar_);
  }
}

void RegionRecorder::paint_dialog(QPainter& painter, const theme::ThemePalette& pal) {
  const ExportDialogLayout& d = *dialog_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(panel_->rect(), QColor(0, 0, 0, 82));
  const QRectF card = to_qrect(d.card);
  soft_shadow(painter, card, 16, 12, 115);
  painter.setPen(QPen(qc(pal, theme::Role::Border), 1));
  painter.setBrush(qc(pal, theme::Role::Surface));
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  for (const DialogText& t : d.texts) {
    QFont f = recorder_ui_font(t.size);
    if (t.bold) f.setWeight(QFont::DemiBold);
    painter.setFont(f);
    painter.setPen(t.secondary ? qc(pal, theme::Role::TextSecondary) : qc(pal, theme::Role::Text));
    painter.drawText(to_qrect(t.rect), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(t.text));
  }
  auto chip = [&](const ToolbarItem& c, int size, QColor fill, QColor ink) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(to_qrect(c.rect), 8, 8);
    painter.setFont(recorder_ui_font(size));
    painter.setPen(ink);
    painter.drawText(to_qrect(c.rect), Qt::AlignCenter, QString::fromStdString(c.text));
  };
  for (const ToolbarItem& c : d.chips)
    chip(c, 12, c.active ? qc(pal, theme::Role::AccentSoft) : qc(pal, theme::Role::FillSubtle),
         c.active ? qc(pal, theme::Role::Accent) : qc(pal, theme::Role::Text));
  chip(d.cancel, 13, qc(pal, theme::Role::FillSubtle), qc(pal, theme::Role::Text));
  chip(d.save, 13, qc(pal, theme::Role::Accent), qc(pal, theme::Role::OnAccent));
  painter.restore();
}

void RegionRecorder::paint_export_progress(QPainter& painter, const theme::ThemePalette& pal) {
  const ExportProgressLayout& e = *progress_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0, 0, panel_->width(), panel_->height()), QColor(0, 0, 0, 82));
  const QRectF card = to_qrect(e.card);
  soft_shadow(painter, card, 16, 8, 90);
  painter.setPen(QPen(qc(pal, theme::Role::Border), 1));
  painter.setBrush(qc(pal, theme::Role::Surface));
  painter.drawRoundedRect(card, 16, 16);
  painter.setFont(recorder_ui_font(15));
  QFont bold = painter.font();
  bold.setWeight(QFont::DemiBold);
  painter.setFont(bold);
  painter.setPen(qc(pal, theme::Role::Text));
  painter.drawText(to_qrect(e.title.rect), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(e.title.text));
  painter.setFont(recorder_ui_font(12));
  painter.setPen(qc(pal, theme::Role::TextSecondary));
  painter.drawText(to_qrect(e.percent.rect), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(e.percent.text));
  painter.setPen(Qt::NoPen);
  painter.setBrush(qc(pal, theme::Role::FillSubtle));
  painter.drawRoundedRect(to_qrect(e.track), 4, 4);
  painter.setBrush(qc(pal, theme::Role::Accent));
  painter.drawRoundedRect(to_qrect(e.bar), 4, 4);
  painter.setBrush(qc(pal, theme::Role::FillSubtle));
  painter.drawRoundedRect(to_qrect(e.abort.rect), 8, 8);
  painter.setFont(recorder_ui_font(13));
  painter.setPen(qc(pal, theme::Role::Text));
  painter.drawText(to_qrect(e.abort.rect), Qt::AlignCenter, QString::fromStdString(e.abort.text));
  painter.restore();
}

void RegionRecorder::paint_play_bar(QPainter& painter, const theme::ThemePalette& pal) {
  const PlayBarLayout& lay = *play_bar_;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The timeline: track, kept range, playhead, trim handles.
  const QRectF track = to_qrect(lay.track);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qc(pal, theme::Role::FillSubtle));
  painter.drawRoundedRect(track, 2, 2);
  QColor kept = qc(pal, theme::Role::Accent);
  kept.setAlphaF(kept.alphaF() * 0.45f);
  painter.setBrush(kept);
  const qreal kept_w = std::max<qreal>((lay.end_fraction - lay.start_fraction) * track.width(),
                                       track.width() * 0.01);
  painter.drawRoundedRect(
      QRectF(track.x() + lay.start_fraction * track.width(), track.y(), kept_w, track.height()), 2,
      2);
  painter.setBrush(qc(pal, theme::Role::Accent));
  painter.drawEllipse(QRectF(track.x() + lay.playhead_fraction * track.width() - 5,
                             track.y() - 4 + (track.height() - 10) / 2 + 3, 10, 10));
  painter.setBrush(qc(pal, theme::Role::Text));
  for (float f : {lay.start_fraction, lay.end_fraction})
    painter.drawRoundedRect(QRectF(track.x() + f * track.width() - 4, track.y() - 5, 8, 14), 2, 2);
  // The control row.
  soft_shadow(painter, to_qrect(lay.row), 12, 8, 90);
  painter.setPen(QPen(qc(pal, theme::Role::Hairline), 1));
  painter.setBrush(qc(pal, theme::Role::PanelBackground));
  painter.drawRoundedRect(to_qrect(lay.row).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  for (const ToolbarItem& it : lay.items) {
    const QRectF r = to_qrect(it.rect);
    if (it.divider) {
      painter.fillRect(r, qc(pal, theme::Role::Border));
      continue;
    }
    painter.setOpacity(it.opacity);
    if (it.active) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qc(pal, theme::Role::AccentSoft));
      painter.drawRoundedRect(r, 8, 8);
    }
    const QColor ink =
        it.active ? qc(pal, theme::Role::Accent) : qc(pal, theme::Role::TextSecondary);
    if (!it.text.empty()) {
      painter.setFont(recorder_mono_font(11));
      painter.setPen(qc(pal, theme::Role::Text));
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(it.text));
    } else if (it.icon == "progress") {
      // A bar two-thirds filled.
      const QRectF g(r.center().x() - 7, r.center().y() - 2.5, 14, 5);
      painter.setPen(QPen(ink, 1.2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(g, 2.5, 2.5);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRoundedRect(QRectF(g.x(), g.y(), g.width() * 0.66, g.height()), 2.5, 2.5);
    } else if (!it.icon.empty()) {
      icons::paint_icon(painter, icon_named(it.icon), ink,
                        QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16));
    }
    if (!it.key.empty()) {
      painter.setFont(recorder_ui_font(8));
      painter.setPen(qc(pal, theme::Role::TextMuted));
      painter.drawText(QRectF(r.x(), r.y(), r.width() - 3, r.height() - 1),
                       Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(it.key));
    }
    painter.setOpacity(1);
  }
  painter.restore();
}

void RegionRecorder::paint_frame(QPainter& painter, const BarRect& sel) {
  RegionRecordState& s = *state_;
  QImage image;
  std::vector<uint8_t> drawn;
  if (s.phase == RegionPhase::Playback) {
    compose_playhead_frame(s);
    if (!s.composed) return;
    image = QImage(s.composed->bgra.data(), int(s.composed->width), int(s.composed->height),
                   int(s.composed->width) * 4, QImage::Format_RGB32);
  } else {
    const auto px = latest_frame_bgra(s, s.capture_rect.width, s.capture_rect.height);
    if (!px || !s.preview.from_frame) return;
    // The newest frame with the layers as they are now.
    std::vector<rr::LayerKeyframe> now;
    if (hooks_.layers) now.push_back({hooks_.layers(), 0});
    rr::RegionOverlayOptions none;
    none.show_cursor = none.show_left_click = none.show_right_click = none.show_scroll = false;
    const rr::RegionTracks tracks{{}, now, {}, {}, {}};
    drawn = rr::compose_frame(*px->bgra, px->width, px->height, 0, tracks, none);
    if (drawn.size() < size_t{px->width} * px->height * 4) return;
    image = QImage(drawn.data(), int(px->width), int(px->height), int(px->width) * 4,
                   QImage::Format_RGB32);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(to_qrect(sel), image);
  painter.restore();
}

void RegionRecorder::paint_toolbar(QPainter& painter, const theme::ThemePalette& pal) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  auto shell = [&](const BarRect& r, qreal radius) {
    soft_shadow(painter, to_qrect(r), radius, 8, 90);
    painter.setPen(QPen(qc(pal, theme::Role::Hairline), 1));
    painter.setBrush(qc(pal, theme::Role::PanelBackground));
    painter.drawRoundedRect(to_qrect(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  };
  auto badge = [&](const ToolbarItem& it, const QRectF& r) {
    if (it.key.empty()) return;
    painter.setFont(recorder_ui_font(8));
    painter.setPen(qc(pal, theme::Role::TextMuted));
    painter.drawText(QRectF(r.x(), r.y(), r.width() - 3, r.height() - 1),
                     Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(it.key));
  };
  auto item_paint = [&](const ToolbarItem& it) {
    const QRectF r = to_qrect(it.rect);
    if (it.divider) {
      painter.fillRect(r, qc(pal, theme::Role::Border));
      return;
    }
    painter.setOpacity(it.opacity);
    if (it.active) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qc(pal, theme::Role::AccentSoft));
      painter.drawRoundedRect(r, 8, 8);
    }
    if (it.color_chip) {
      const QRectF dot(r.center().x() - 8, r.center().y() - 8, 16, 16);
      painter.setPen(QPen(it.light_ring ? QColor(200, 200, 200) : qc(pal, theme::Role::Border), 1));
      painter.setBrush(QColor::fromRgb(QRgb(it.rgb)));
      painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    } else if (!it.text.empty()) {
      painter.setFont(recorder_mono_font(11));
      painter.setPen(it.active ? qc(pal, theme::Role::Accent) : qc(pal, theme::Role::Text));
      painter.drawText(r, Qt::AlignCenter, QString::fromStdString(it.text));
    } else if (!it.icon.empty()) {
      const QRectF glyph(r.center().x() - 8, r.center().y() - 8, 16, 16);
      icons::paint_icon(
          painter, icon_named(it.icon),
          it.active ? qc(pal, theme::Role::Accent) : qc(pal, theme::Role::TextSecondary), glyph);
    }
    badge(it, r);
    painter.setOpacity(1);
  };
  if (toolbar_.bar.width > 0) shell(toolbar_.bar, 12);
  for (const auto& it : toolbar_.items) item_paint(it);
  if (toolbar_.menu_row) {
    shell(*toolbar_.menu_row, 12);
    for (const auto& it : toolbar_.menu_items) item_paint(it);
  }
  painter.restore();
}

}  // namespace vexil_ui::windows::recordings::area_recording
