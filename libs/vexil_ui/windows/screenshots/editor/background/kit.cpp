#include "vexil_ui/windows/screenshots/editor/background/kit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <mutex>
#include <optional>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"

namespace vexil_ui::windows::screenshots::editor::background {

using theme::Role;

QColor colour(const theme::Rgba& c, float alpha) {
  QColor q = theme::to_qcolor(c);
  q.setAlphaF(q.alphaF() * alpha);
  return q;
}

QLabel* section(const theme::ThemePalette& palette, const char* key) {
  auto* label = new QLabel(i18n::manager::t(key));
  label->setObjectName(QString::fromUtf8(key));
  QFont f = label->font();
  f.setPixelSize(11);
  f.setBold(true);
  label->setFont(f);
  label->setStyleSheet(
      QStringLiteral("color: %1;").arg(colour(palette[Role::Text], 0.7f).name(QColor::HexArgb)));
  return label;
}

QPushButton* chip(const theme::ThemePalette& palette, const QString& id, const QString& text,
                  bool selected, std::function<void()> click) {
  auto* b = new QPushButton(text);
  b->setObjectName(id);
  b->setFixedHeight(24);
  b->setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard where it was: the tab builds its rows again after a choice, and
  // a focused chip going away would send the focus (and the panel's scroll) elsewhere.
  b->setFocusPolicy(Qt::TabFocus);
  const QColor bg =
      selected ? colour(palette[Role::Accent], 0.18f) : colour(palette[Role::Text], 0.06f);
  const QColor fg = selected ? colour(palette[Role::Accent]) : colour(palette[Role::Text], 0.85f);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                  " border-radius: 6px; padding: 0 10px; font-size: 11px; }"
                                  "QPushButton:hover { background: %3; }")
                       .arg(bg.name(QColor::HexArgb), fg.name(QColor::HexArgb),
                            colour(palette[Role::Text], 0.12f).name(QColor::HexArgb)));
  QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
  return b;
}

Swatch::Swatch(QSize size, bool selected, const theme::ThemePalette& palette, QWidget* parent)
    : QPushButton(parent), selected_(selected), palette_(palette) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
}

void Swatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  if (round)
    path.addEllipse(r);
  else
    path.addRoundedRect(r, radius, radius);
  p.save();
  p.setClipPath(path);
  if (checker) {
    // White, then grey cells where row plus column is odd; cells of 8..16 px.
    const int cell = std::clamp(std::max(width(), height()) / 32, 8, 16);
    p.fillRect(r, Qt::white);
    for (int y = 0; y < height(); y += cell)
      for (int x = 0; x < width(); x += cell)
        if (((x + y) / cell) % 2) p.fillRect(x, y, cell, cell, QColor(200, 200, 200));
  } else if (!image.isNull()) {
    p.drawImage(r, image);
  } else if (fill.isValid()) {
    p.fillRect(r, fill);
  } else {
    p.fillRect(r, colour(palette_[Role::Text], underMouse() ? 0.12f : 0.06f));
  }
  if (paint_inside) paint_inside(p, r);
  p.restore();
  p.setBrush(Qt::NoBrush);
  const float width_px = border > 0 ? border : (selected_ ? 2.0f : 1.0f);
  p.setPen(QPen(selected_ ? colour(palette_[Role::Accent]) : colour(palette_[Role::Text], 0.2f),
                width_px));
  p.drawPath(path);
}

void remember_look(const AnnotateState& state) {
  // Only the newest look waiting is written, one write at a time, so an older look never lands
  // after a newer one; the work runs on a lane, which the process waits for as it ends.
  struct Waiting {
    std::mutex writing;
    std::mutex slot;
    std::optional<OpeningLook> look;
  };
  static auto* waiting = new Waiting;
  OpeningLook look;
  look.preset_id = state.chosen_bg_preset;
  look.bg = state.background;
  look.canvas_radius = state.shot_corner_radius;
  look.out_size = state.output_size;
  look.watermark = state.watermark;
  look.transform = state.transform;
  look.three_d = state.shot3d;
  {
    std::lock_guard lock(waiting->slot);
    waiting->look = std::move(look);
  }
  shell::in_background([]() -> std::function<void()> {
    std::lock_guard writing(waiting->writing);
    std::optional<OpeningLook> newest;
    {
      std::lock_guard lock(waiting->slot);
      newest.swap(waiting->look);
    }
    if (newest) vexil_app::shot_bg_preset::remember_opening(*newest);
    return {};
  });
}

void show_background(Swatch& swatch,
                     const std::optional<vexil_app::shot_package::BackgroundStyle>& bg) {
  using vexil_app::shot_package::BackgroundFill;
  const auto qcolour = [](const std::string& text) {
    const auto c = props::hex_to_rgba(text);
    return QColor(c.r, c.g, c.b);
  };
  if (!bg || bg->fill == BackgroundFill::Transparent) return;
  if (bg->fill == BackgroundFill::Solid) {
    swatch.fill = qcolour(bg->color);
  } else if (bg->fill == BackgroundFill::Gradient) {
    if (auto image = vexil_app::shot_background::swatch_image(*bg))
      swatch.image = rgba_to_qimage(*image);
  } else {
    const QColor a = qcolour(bg->color), b = qcolour(bg->color2);
    swatch.paint_inside = [a, b](QPainter& p, QRectF r) {
      QLinearGradient g(r.topLeft(), r.bottomRight());
      g.setColorAt(0, a);
      g.setColorAt(1, b);
      p.fillRect(r, g);
    };
  }
}

QImage rgba_to_qimage(const vexil_app::bgra::Image& image) {
  QImage q(reinterpret_cast<const uchar*>(image.pixels.data()), static_cast<int>(image.width),
           static_cast<int>(image.height), static_cast<int>(image.width * 4),
           QImage::Format_RGBA8888);
  return q.copy();
}

}  // namespace vexil_ui::windows::screenshots::editor::background
