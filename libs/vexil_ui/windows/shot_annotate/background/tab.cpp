#include "vexil_ui/windows/shot_annotate/background/tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/shot_annotate/background/ops.h"

namespace vexil_ui::windows::shot_annotate::background {

namespace {

using vexil_app::shot_package::BackgroundFill;

QColor colour(const theme::Rgba& c, float alpha = 1) {
  QColor q = theme::to_qcolor(c);
  q.setAlphaF(q.alphaF() * alpha);
  return q;
}

// The look is kept for the next editor on one serial queue, off the main thread.
void remember_look(const AnnotateState& state) {
  static QThreadPool* queue = [] {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    return pool;
  }();
  OpeningLook look;
  look.preset_id = state.chosen_bg_preset;
  look.bg = state.background;
  look.canvas_radius = state.shot_corner_radius;
  look.out_size = state.output_size;
  look.watermark = state.watermark;
  look.transform = state.transform;
  look.three_d = state.shot3d;
  queue->start([look = std::move(look)] { vexil_app::shot_bg_preset::remember_opening(look); });
}

// A minimal slider: track, fill to value / maximum, knob. Presses and drags report the pointer's
// x with the track's bounds; the release ends the drag.
class TrackLine : public QWidget {
 public:
  TrackLine(float fraction, const theme::ThemePalette& palette, QWidget* parent)
      : QWidget(parent), fraction_(std::clamp(fraction, 0.0f, 1.0f)), palette_(palette) {
    setFixedHeight(18);
    setMinimumWidth(120);
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void(float x, float left, float width)> on_drag;
  std::function<void()> on_release;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(6, height() / 2.0 - 2, width() - 12, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(palette_.text(), 0.15f));
    p.drawRoundedRect(track, 2, 2);
    QRectF fill = track;
    fill.setWidth(track.width() * fraction_);
    p.setBrush(colour(palette_.accent()));
    p.drawRoundedRect(fill, 2, 2);
    p.setBrush(Qt::white);
    p.setPen(QPen(colour(palette_.text(), 0.3f), 1));
    p.drawEllipse(QPointF(track.left() + track.width() * fraction_, height() / 2.0), 7, 7);
  }
  void mousePressEvent(QMouseEvent* e) override { drag(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) drag(e);
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (on_release) on_release();
  }

 private:
  void drag(QMouseEvent* e) {
    if (on_drag) on_drag(static_cast<float>(e->position().x()), 6, static_cast<float>(width() - 12));
  }
  float fraction_;
  theme::ThemePalette palette_;
};

// A square of picture or colour with a border that marks the current choice.
class Swatch : public QPushButton {
 public:
  Swatch(QSize size, bool selected, const theme::ThemePalette& palette, QWidget* parent)
      : QPushButton(parent), selected_(selected), palette_(palette) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
  }
  QImage image;
  bool checker = false;
  float radius = 8;
  std::function<void(QPainter&, QRectF)> paint_inside;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.save();
    p.setClipPath(path);
    if (checker) {
      for (int y = 0; y < height(); y += 6)
        for (int x = 0; x < width(); x += 6)
          p.fillRect(x, y, 6, 6, ((x + y) / 6) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
    } else if (!image.isNull()) {
      p.drawImage(r, image);
    } else {
      p.fillRect(r, colour(palette_.text(), underMouse() ? 0.12f : 0.06f));
    }
    if (paint_inside) paint_inside(p, r);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected_ ? colour(palette_.accent()) : colour(palette_.text(), 0.2f), selected_ ? 2 : 1));
    p.drawPath(path);
  }

 private:
  bool selected_;
  theme::ThemePalette palette_;
};

QImage to_qimage(const vexil_app::shot_background::RgbaImage& image) {
  QImage q(reinterpret_cast<const uchar*>(image.pixels.data()), static_cast<int>(image.width),
           static_cast<int>(image.height), static_cast<int>(image.width * 4), QImage::Format_RGBA8888);
  return q.copy();
}

class BackgroundTab : public QWidget {
 public:
  explicit BackgroundTab(TabHost host) : host_(std::move(host)) {
    setObjectName(QStringLiteral("shot-bg-tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    rebuild();
  }

 private:
  AnnotateState& state() { return *host_.state; }

  void apply(Effect effect) {
    if (effect.remember) remember_look(state());
    if (effect.redraw || effect.remember) {
      if (host_.changed) host_.changed();
    }
    if (effect.redraw) QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  }

  QLabel* section(const char* key) {
    auto* label = new QLabel(i18n::manager::t(key));
    label->setObjectName(QString::fromUtf8(key));
    QFont f = label->font();
    f.setPixelSize(11);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour(host_.palette.text(), 0.7f).name(QColor::HexArgb)));
    return label;
  }

  QPushButton* chip(const QString& id, const QString& text, bool selected, std::function<void()> click) {
    auto* b = new QPushButton(text);
    b->setObjectName(id);
    b->setFixedHeight(24);
    b->setCursor(Qt::PointingHandCursor);
    const QColor bg = selected ? colour(host_.palette.accent(), 0.18f) : colour(host_.palette.text(), 0.06f);
    const QColor fg = selected ? colour(host_.palette.accent()) : colour(host_.palette.text(), 0.85f);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                    " padding: 0 10px; font-size: 11px; }"
                                    "QPushButton:hover { background: %3; }")
                         .arg(bg.name(QColor::HexArgb), fg.name(QColor::HexArgb),
                              colour(host_.palette.text(), 0.12f).name(QColor::HexArgb)));
    QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
    return b;
  }

  // Takes every row out, widgets of nested rows too; they leave the tab at once.
  static void drop(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      if (QLayout* sub = item->layout()) drop(sub);
      delete item;
    }
  }

  void clear() { drop(layout()); }

  void rebuild() {
    clear();
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->setSpacing(8);
    const auto& bg = state().background;
    const int kind = bg ? static_cast<int>(bg->fill) : kKindNone;

    outer->addWidget(section("shot-bg-fill"));
    auto* fills = new QHBoxLayout;
    fills->setSpacing(6);
    fills->addWidget(chip("chip-bg-fill-none", i18n::manager::t("shot-bg-none"), !bg,
                          [this] { apply(set_bg_kind(state(), panel_, kKindNone)); }));
    auto* transparent = new Swatch(QSize(72, 24), kind == static_cast<int>(BackgroundFill::Transparent), host_.palette, nullptr);
    transparent->setObjectName("bg-fill-transparent");
    transparent->checker = true;
    transparent->radius = 6;
    transparent->setToolTip(i18n::manager::t("shot-bg-transparent"));
    QObject::connect(transparent, &QPushButton::clicked, transparent, [this] {
      apply(set_bg_kind(state(), panel_, static_cast<uint8_t>(BackgroundFill::Transparent)));
    });
    fills->addWidget(transparent);
    const std::pair<const char*, BackgroundFill> kinds[] = {{"gradient", BackgroundFill::Gradient},
                                                            {"solid", BackgroundFill::Solid},
                                                            {"image", BackgroundFill::Image}};
    const char* labels[] = {"editor-gradient", "editor-solid", "editor-image"};
    for (size_t i = 0; i < 3; ++i) {
      const auto fill = kinds[i].second;
      fills->addWidget(chip(QStringLiteral("chip-bg-fill-%1").arg(kinds[i].first), i18n::manager::t(labels[i]),
                            kind == static_cast<int>(fill),
                            [this, fill] { apply(set_bg_kind(state(), panel_, static_cast<uint8_t>(fill))); }));
    }
    fills->addStretch();
    outer->addLayout(fills);

    if (bg && bg->fill == BackgroundFill::Wallpaper) {
      auto* packs = new QHBoxLayout;
      const char* names[] = {"star", "macos", "spring", "sunset", "radial", "unsplash"};
      for (size_t i = 0; i < 6; ++i) {
        const auto pack = static_cast<WallpaperPack>(i);
        packs->addWidget(chip(QStringLiteral("chip-pack-%1").arg(names[i]),
                              i18n::manager::t(std::string("editor-wallpaper-") + names[i]),
                              bg->wallpaper_pack == pack,
                              [this, pack] { apply(apply_wallpaper_pack(state(), pack)); }));
      }
      packs->addStretch();
      outer->addLayout(packs);
    }

    if (bg && bg->fill == BackgroundFill::Gradient) {
      auto* head = new QHBoxLayout;
      head->addWidget(section("shot-bg-gradients"));
      head->addStretch();
      head->addWidget(chip("shot-grad-toggle",
                           i18n::manager::t(panel_.gradients_expanded ? "shot-bg-show-less" : "shot-bg-show-more"),
                           false, [this] { apply(toggle_gradients_expanded(panel_)); }));
      outer->addLayout(head);
      auto* grid = new QGridLayout;
      grid->setSpacing(6);
      const size_t count = panel_.gradients_expanded ? vexil_app::shot_background::kMeshPresetCount : 5;
      for (size_t i = 0; i < count; ++i) {
        auto* swatch = new Swatch(QSize(36, 36), bg->gradient_id && *bg->gradient_id == i, host_.palette, nullptr);
        swatch->setObjectName(QStringLiteral("shot-mesh-%1").arg(i));
        swatch->radius = 12;
        vexil_app::shot_package::BackgroundStyle preset;
        preset.gradient_id = static_cast<uint8_t>(i);
        if (auto image = vexil_app::shot_background::swatch_image(preset)) swatch->image = to_qimage(*image);
        QObject::connect(swatch, &QPushButton::clicked, swatch, [this, i] { apply(apply_mesh(state(), i)); });
        grid->addWidget(swatch, static_cast<int>(i / 5), static_cast<int>(i % 5));
      }
      outer->addLayout(grid);
    }

    if (bg && (bg->fill == BackgroundFill::Wallpaper || bg->fill == BackgroundFill::Image)) {
      outer->addWidget(section("shot-bg-blur"));
      auto* row = new QHBoxLayout;
      const char* tips[] = {"shot-bg-blur-none", "shot-bg-blur-soft", "shot-bg-blur-medium",
                            "shot-bg-blur-strong", "shot-bg-blur-heavy"};
      const float veils[] = {0, 0.238f, 0.442f, 0.629f, 0.799f};
      const size_t current = blur_level_of(bg->blur);
      for (size_t level = 0; level < 5; ++level) {
        auto* b = new Swatch(QSize(26, 28), level == current, host_.palette, nullptr);
        b->setObjectName(QStringLiteral("bg-blur-%1").arg(level));
        b->radius = 6;
        b->setToolTip(i18n::manager::t(tips[level]));
        const float veil = veils[level];
        b->paint_inside = [veil](QPainter& p, QRectF r) {
          const QRectF inner = r.adjusted(2, 2, -2, -2);
          p.fillRect(QRectF(inner.left(), inner.top(), inner.width() / 2, inner.height()), QColor(0x5B, 0x8D, 0xEF));
          p.fillRect(QRectF(inner.center().x(), inner.top(), inner.width() / 2, inner.height()), QColor(0xE8, 0xA0, 0xBF));
          QColor v(0xF5, 0xF5, 0xF5);
          v.setAlphaF(veil);
          p.fillRect(inner, v);
        };
        QObject::connect(b, &QPushButton::clicked, b, [this, level] { apply(set_blur_level(state(), level)); });
        row->addWidget(b);
      }
      row->addStretch();
      outer->addLayout(row);
    }

    // Sliders: all four with a background, the corners alone without.
    const char* slider_keys[] = {"shot-props-padding", "shot-props-round", "shot-bg-canvas-corner", "editor-shadow"};
    for (uint8_t s = 0; s < 4; ++s) {
      if (!bg && s != 2) continue;
      const float value = slider_value(state(), s);
      auto* head = new QHBoxLayout;
      head->addWidget(new QLabel(i18n::manager::t(slider_keys[s])));
      head->addStretch();
      auto* text = new QLabel(s == 0 || s == 3 ? QStringLiteral("%1%").arg(std::lround(value * 100))
                                               : QString::number(std::lround(value)));
      text->setObjectName(QStringLiteral("shot-bg-slider-value-%1").arg(s));
      head->addWidget(text);
      outer->addLayout(head);
      auto* track = new TrackLine(value / kSliderMax[s], host_.palette, nullptr);
      track->setObjectName(QStringLiteral("shot-bg-slider-%1").arg(s));
      track->on_drag = [this, s](float x, float left, float width) {
        apply(drag_slider(state(), panel_, s, x, left, width));
      };
      track->on_release = [this] { apply(release_drag(state(), panel_)); };
      outer->addWidget(track);
    }

    if (bg) {
      outer->addWidget(section("shot-bg-align"));
      auto* grid = new QGridLayout;
      grid->setSpacing(4);
      const char* names[] = {"top_left", "top_center", "top_right", "middle_left", "center",
                             "middle_right", "bottom_left", "bottom_center", "bottom_right"};
      const char* tips[] = {"shot-bg-align-top-left", "shot-bg-align-top-center", "shot-bg-align-top-right",
                            "shot-bg-align-middle-left", "shot-bg-align-center", "shot-bg-align-middle-right",
                            "shot-bg-align-bottom-left", "shot-bg-align-bottom-center", "shot-bg-align-bottom-right"};
      for (int i = 0; i < 9; ++i) {
        const auto align = static_cast<BackgroundAlign>(i);
        auto* cell = new Swatch(QSize(40, 28), bg->align == align, host_.palette, nullptr);
        cell->setObjectName(QStringLiteral("bg-align-%1").arg(names[i]));
        cell->radius = 6;
        cell->setToolTip(i18n::manager::t(tips[i]));
        const QColor mark = bg->align == align ? colour(host_.palette.accent()) : colour(host_.palette.text(), 0.35f);
        const float mx = std::array{3.0f, 14.0f, 25.0f}[static_cast<size_t>(i % 3)];
        const float my = std::array{3.0f, 9.5f, 16.0f}[static_cast<size_t>(i / 3)];
        cell->paint_inside = [mark, mx, my](QPainter& p, QRectF) {
          p.setPen(Qt::NoPen);
          p.setBrush(mark);
          p.drawRoundedRect(QRectF(mx, my, 12, 9), 2, 2);
        };
        QObject::connect(cell, &QPushButton::clicked, cell, [this, align] { apply(set_align(state(), align)); });
        grid->addWidget(cell, i / 3, i % 3);
      }
      auto* wrap = new QHBoxLayout;
      wrap->addLayout(grid);
      wrap->addStretch();
      outer->addLayout(wrap);

      outer->addWidget(section("shot-bg-output-size"));
      auto* row = new QHBoxLayout;
      const auto& size = state().output_size;
      auto field = [&](int i) {
        auto* l = new QLabel(size && (*size)[static_cast<size_t>(i)] ? QString::number((*size)[static_cast<size_t>(i)])
                                                                   : i18n::manager::t("shot-value-auto"));
        l->setObjectName(i == 0 ? "shot-out-w" : "shot-out-h");
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(60);
        return l;
      };
      row->addWidget(field(0));
      row->addWidget(new QLabel(QStringLiteral("\u00D7")));
      row->addWidget(field(1));
      auto* swap = chip("shot-out-swap", QStringLiteral("\u21BB"), false, [this] { apply(swap_output_size(state())); });
      swap->setToolTip(i18n::manager::t("shot-bg-size-swap"));
      swap->setEnabled(size.has_value());
      row->addWidget(swap);
      row->addStretch();
      outer->addLayout(row);
    }
    outer->addStretch();
  }

  TabHost host_;
  PanelState panel_;
};

}  // namespace

std::unique_ptr<QWidget> make_background_tab(TabHost host) {
  return std::make_unique<BackgroundTab>(std::move(host));
}


}  // namespace vexil_ui::windows::shot_annotate::background
