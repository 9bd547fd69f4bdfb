#include "vexil_ui/windows/screenshots/editor/background/tab.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/background/gradient_editor.h"
#include "vexil_ui/windows/screenshots/editor/background/image_fill.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/background/ops.h"
#include "vexil_ui/windows/screenshots/editor/background/size_section.h"
#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/shared/choosers.h"

namespace vexil_ui::windows::screenshots::editor::background {

using theme::Role;

namespace {

using vexil_app::shot_package::BackgroundFill;

// The thumbnail of the picture fill: one picture for the whole process, by path, so two editors
// showing the same picture decode it once.
struct Thumbnail {
  std::mutex lock;
  std::string path;
  QImage image;
};
Thumbnail& thumbnail() {
  static Thumbnail* cache = new Thumbnail;
  return *cache;
}

std::optional<QImage> cached_thumbnail(const std::string& path) {
  Thumbnail& t = thumbnail();
  std::lock_guard guard(t.lock);
  if (t.path == path && !t.image.isNull()) return t.image;
  return std::nullopt;
}

// Decodes and scales down; on a worker lane. False when the file does not decode.
bool make_thumbnail(const std::string& path) {
  auto picture = vexil_app::shot_image_overlay::decode_image_bgra_path(path);
  if (!picture) return false;
  const auto& p = picture.value();
  // Straight BGRA bytes are ARGB32 words on this little-endian platform.
  const QImage full(reinterpret_cast<const uchar*>(p.pixels.data()), int(p.width), int(p.height),
                    int(p.width * 4), QImage::Format_ARGB32);
  const auto [w, h] = thumbnail_size(p.width, p.height);
  QImage scaled =
      (w == p.width && h == p.height)
          ? full.copy()
          : full.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return false;
  Thumbnail& t = thumbnail();
  std::lock_guard guard(t.lock);
  t.path = path;
  t.image = std::move(scaled);
  return true;
}

// The box of the picture fill: the thumbnail (or "Choose Image"); a click opens the chooser.
class ImageBox : public QPushButton {
 public:
  ImageBox(const theme::ThemePalette& palette, QImage image)
      : palette_(palette), image_(std::move(image)) {
    setObjectName("shot-bg-img-preview");
    setFixedHeight(96);
    setMinimumWidth(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
  }
  bool has_picture() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.save();
    p.setClipPath(path);
    p.fillRect(r, colour(palette_[Role::Text], underMouse() ? 0.1f : 0.05f));
    if (!image_.isNull()) {
      // Covers the box, centred.
      const double s = std::max(r.width() / image_.width(), r.height() / image_.height());
      const QSizeF size(image_.width() * s, image_.height() * s);
      p.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), image_);
    } else {
      QFont f = font();
      f.setPixelSize(12);
      p.setFont(f);
      p.setPen(colour(palette_[Role::Text], 0.6f));
      p.drawText(r, Qt::AlignCenter, i18n::manager::t("editor-choose-image"));
    }
    p.restore();
    p.setPen(QPen(colour(palette_[Role::Text], 0.2f), 1));
    p.drawPath(path);
  }

 private:
  theme::ThemePalette palette_;
  QImage image_;
};

class BackgroundTab : public QWidget {
 public:
  void refresh() {
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
  }

  // A size box holding the focus would commit into a record that is going away.
  ~BackgroundTab() override {
    for (kit::FieldBox* box : findChildren<kit::FieldBox*>()) box->on_focus_out = nullptr;
  }

  explicit BackgroundTab(TabHost host) : host_(std::move(host)) {
    setObjectName(QStringLiteral("shot-bg-tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    gradient_host_.state = host_.state;
    gradient_host_.panel = &panel_;
    gradient_host_.palette = host_.palette;
    gradient_host_.apply = [this](Effect effect, bool rebuild) { apply(effect, rebuild); };
    gradient_host_.custom_color = [this](const std::string& start) { open_color_editor(start, 7); };
    rebuild();
  }

 private:
  AnnotateState& state() { return *host_.state; }
  const theme::ThemePalette& palette() const { return host_.palette; }

  // `rebuild` false while a slider or stop is dragged: the widget holding the pointer stays.
  void apply(Effect effect, bool rebuild = true) {
    if (effect.remember) remember_look(state());
    if (effect.redraw || effect.remember) {
      if (host_.changed) host_.changed();
    }
    if ((effect.redraw || effect.remember) && rebuild)
      QMetaObject::invokeMethod(
          this, [this] { this->rebuild(); }, Qt::QueuedConnection);
  }

  // The colour editor for the solid colour (slot 4) or the selected stop (slot 7).
  void open_color_editor(const std::string& start, uint8_t slot) {
    if (color_editor_) color_editor_->close();
    auto* editor = new props::ColorEditor(start, host_.palette, window());
    editor->on_pick([this, slot](const std::string& hex) {
      apply(slot == 7 ? set_stop_color(state(), panel_, hex) : set_bg_color(state(), 0, hex));
    });
    color_editor_ = editor;
    editor->show_beside(this);
  }

  void choose_image() {
    choosers::Request request;
    request.kind = choosers::Kind::OpenImage;
    request.title = i18n::manager::t("editor-choose-image");
    QPointer<BackgroundTab> self(this);
    choosers::choose(
        request, host_.screenshot_folder, [self](std::optional<std::filesystem::path> path) {
          if (!path || !self) return;
          // The picture is read on the decode lane; the answer is applied to whatever background
          // exists by then.
          shell::in_lane(shell::Lane::Decode, [self, path = *path]() -> std::function<void()> {
            auto colours = sample_picture_file(path);
            return [self, path, colours = std::move(colours)] {
              if (!self) return;
              self->apply(apply_bg_image(self->state(), {path, colours}));
            };
          });
        });
  }

  void load_thumbnail(const std::string& path) {
    if (thumb_pending_ == path || thumb_failed_ == path) return;
    thumb_pending_ = path;
    QPointer<BackgroundTab> self(this);
    shell::in_lane(shell::Lane::Decode, [self, path]() -> std::function<void()> {
      const bool made = make_thumbnail(path);
      return [self, path, made] {
        if (!self) return;
        self->thumb_pending_.clear();
        if (!made) self->thumb_failed_ = path;
        self->rebuild();
      };
    });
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

  QPushButton* chip_of(const QString& id, const QString& text, bool selected,
                       std::function<void()> click) {
    return chip(palette(), id, text, selected, std::move(click));
  }

  void add_fill_row(QVBoxLayout* outer, int kind) {
    outer->addWidget(section(palette(), "shot-bg-fill"));
    // A wrapping row: five chips do not fit the panel's width in every language.
    auto* fills = new widgets::FlowLayout(6);
    fills->addWidget(chip_of("chip-bg-fill-none", i18n::manager::t("shot-bg-none"),
                             kind == kKindNone,
                             [this] { apply(set_bg_kind(state(), panel_, kKindNone)); }));
    auto* transparent =
        new Swatch(QSize(72, 24), kind == int(BackgroundFill::Transparent), palette());
    transparent->setObjectName("bg-fill-transparent");
    transparent->checker = true;
    transparent->radius = 6;
    transparent->setToolTip(i18n::manager::t("shot-bg-transparent"));
    QObject::connect(transparent, &QPushButton::clicked, transparent, [this] {
      apply(set_bg_kind(state(), panel_, uint8_t(BackgroundFill::Transparent)));
    });
    fills->addWidget(transparent);
    const std::tuple<const char*, const char*, BackgroundFill> kinds[] = {
        {"gradient", "editor-gradient", BackgroundFill::Gradient},
        {"solid", "editor-solid", BackgroundFill::Solid},
        {"image", "editor-image", BackgroundFill::Image}};
    for (const auto& [id, key, fill] : kinds) {
      const BackgroundFill f = fill;
      fills->addWidget(chip_of(QStringLiteral("chip-bg-fill-%1").arg(id), i18n::manager::t(key),
                               kind == int(f),
                               [this, f] { apply(set_bg_kind(state(), panel_, uint8_t(f))); }));
    }
    outer->addLayout(fills);
  }

  void add_gradients(QVBoxLayout* outer, const BackgroundStyle& bg) {
    auto* head = new QHBoxLayout;
    head->addWidget(section(palette(), "shot-bg-gradients"));
    head->addStretch();
    head->addWidget(chip_of(
        "shot-grad-toggle",
        i18n::manager::t(panel_.gradients_expanded ? "shot-bg-show-less" : "shot-bg-show-more") +
            (panel_.gradients_expanded ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE")),
        false, [this] { apply(toggle_gradients_expanded(panel_)); }));
    outer->addLayout(head);
    auto* grid = new widgets::FlowLayout(6);
    const size_t count =
        panel_.gradients_expanded ? vexil_app::shot_background::kMeshPresetCount : 5;
    for (size_t i = 0; i < count; ++i) {
      auto* swatch = new Swatch(QSize(36, 36), bg.gradient_id && *bg.gradient_id == i, palette());
      swatch->setObjectName(QStringLiteral("shot-mesh-%1").arg(i));
      swatch->radius = 12;
      vexil_app::shot_package::BackgroundStyle preset;
      preset.gradient_id = static_cast<uint8_t>(i);
      if (auto image = vexil_app::shot_background::swatch_image(preset))
        swatch->image = rgba_to_qimage(*image);
      QObject::connect(swatch, &QPushButton::clicked, swatch,
                       [this, i] { apply(apply_mesh(state(), i)); });
      grid->addWidget(swatch);
    }
    outer->addLayout(grid);

    auto* advanced = chip_of(
        "shot-grad-advanced",
        i18n::manager::t("shot-bg-advanced") +
            (panel_.gradient_editor_open ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE")),
        panel_.gradient_editor_open, [this] { apply(toggle_gradient_editor(state(), panel_)); });
    auto* advanced_row = new QHBoxLayout;
    advanced_row->addWidget(advanced);
    advanced_row->addStretch();
    outer->addLayout(advanced_row);
    if (panel_.gradient_editor_open) add_gradient_editor(*outer, gradient_host_);
  }

  void add_image_section(QVBoxLayout* outer, const BackgroundStyle& bg) {
    QImage picture;
    if (bg.wallpaper) {
      // The tab keeps its own copy too, so editors showing other pictures never make it decode
      // again.
      if (thumb_path_ == *bg.wallpaper) {
        picture = thumb_image_;
      } else if (auto cached = cached_thumbnail(*bg.wallpaper)) {
        picture = *cached;
        thumb_path_ = *bg.wallpaper;
        thumb_image_ = picture;
      } else {
        load_thumbnail(*bg.wallpaper);
      }
    }
    auto* box = new ImageBox(palette(), picture);
    QObject::connect(box, &QPushButton::clicked, box, [this] { choose_image(); });
    if (box->has_picture()) {
      auto* remove = new QPushButton(box);
      remove->setObjectName("shot-bg-remove-img");
      remove->setFixedSize(22, 22);
      remove->setCursor(Qt::PointingHandCursor);
      remove->setToolTip(i18n::manager::t("common-close"));
      remove->setIcon(
          QIcon(icons::icon_pixmap(icons::Icon::X, Qt::white, 12, devicePixelRatioF())));
      remove->setIconSize(QSize(12, 12));
      remove->setStyleSheet(
          QStringLiteral("QPushButton { background: rgba(0,0,0,184); color: white; border: none; "
                         "border-radius: 11px;"
                         " font-size: 11px; } QPushButton:hover { background: rgba(0,0,0,230); }"));
      QObject::connect(remove, &QPushButton::clicked, remove,
                       [this] { apply(remove_bg_image(state())); });
      // Kept 6 px from the box's top and right edges as the box is laid out.
      struct Pin : QObject {
        QPushButton* button;
        explicit Pin(QPushButton* b) : QObject(b), button(b) {}
        bool eventFilter(QObject* o, QEvent* e) override {
          if (e->type() == QEvent::Resize)
            button->move(static_cast<QWidget*>(o)->width() - 6 - button->width(), 6);
          return false;
        }
      };
      box->installEventFilter(new Pin(remove));
    }
    outer->addWidget(box);
    auto* fits = new widgets::FlowLayout(6);
    fits->addWidget(chip_of("chip-fit-cover", i18n::manager::t("editor-bg-fit-cover"),
                            bg.image_fit == BackgroundImageFit::Cover,
                            [this] { apply(set_image_fit(state(), BackgroundImageFit::Cover)); }));
    fits->addWidget(chip_of("chip-fit-contain", i18n::manager::t("editor-bg-fit-contain"),
                            bg.image_fit == BackgroundImageFit::Contain, [this] {
                              apply(set_image_fit(state(), BackgroundImageFit::Contain));
                            }));
    outer->addLayout(fits);
  }

  void add_solid(QVBoxLayout* outer, const BackgroundStyle& bg) {
    outer->addWidget(section(palette(), "shot-props-color"));
    props::SwatchRows::Handlers handlers;
    handlers.pick = [this](const std::string& hex) { apply(set_bg_color(state(), 0, hex)); };
    handlers.transparent = [this] { apply(set_bg_color(state(), 0, "#00000000")); };
    const std::string current = bg.color;
    handlers.custom = [this, current] { open_color_editor(current, 4); };
    auto* swatches = new props::SwatchRows(4, 0, host_.palette, std::move(handlers), nullptr);
    const auto lower = [](std::string s) {
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    swatches->show_current(current,
                           lower(current) == "transparent" || lower(current) == "#00000000", false);
    outer->addWidget(swatches);
  }

  void add_blur(QVBoxLayout* outer, const BackgroundStyle& bg) {
    outer->addWidget(section(palette(), "shot-bg-blur"));
    auto* row = new widgets::FlowLayout(6);
    const char* tips[] = {"shot-bg-blur-none", "shot-bg-blur-soft", "shot-bg-blur-medium",
                          "shot-bg-blur-strong", "shot-bg-blur-heavy"};
    const float veils[] = {0, 0.238f, 0.442f, 0.629f, 0.799f};
    const size_t current = blur_level_of(bg.blur);
    for (size_t level = 0; level < 5; ++level) {
      auto* b = new Swatch(QSize(26, 28), level == current, palette());
      b->setObjectName(QStringLiteral("bg-blur-%1").arg(level));
      b->radius = 6;
      b->setToolTip(i18n::manager::t(tips[level]));
      const float veil = veils[level];
      b->paint_inside = [veil](QPainter& p, QRectF r) {
        const QRectF inner = r.adjusted(2, 2, -2, -2);
        p.fillRect(QRectF(inner.left(), inner.top(), inner.width() / 2, inner.height()),
                   QColor(0x5B, 0x8D, 0xEF));
        p.fillRect(QRectF(inner.center().x(), inner.top(), inner.width() / 2, inner.height()),
                   QColor(0xE8, 0xA0, 0xBF));
        QColor v(0xF5, 0xF5, 0xF5);
        v.setAlphaF(veil);
        p.fillRect(inner, v);
      };
      QObject::connect(b, &QPushButton::clicked, b,
                       [this, level] { apply(set_blur_level(state(), level)); });
      row->addWidget(b);
    }
    outer->addLayout(row);
  }

  static QString slider_text(uint8_t s, float value) {
    return s == 0 || s == 3 ? QStringLiteral("%1%").arg(std::lround(value * 100))
                            : QString::number(std::lround(value));
  }

  void add_sliders(QVBoxLayout* outer, bool has_bg) {
    // All four with a background, the corners alone without.
    const char* slider_keys[] = {"shot-props-padding", "shot-props-round", "shot-bg-canvas-corner",
                                 "editor-shadow"};
    for (uint8_t s = 0; s < 4; ++s) {
      if (!has_bg && s != 2) continue;
      const float value = slider_value(state(), s);
      auto* head = new QHBoxLayout;
      head->addWidget(new QLabel(i18n::manager::t(slider_keys[s])));
      head->addStretch();
      auto* text = new QLabel(slider_text(s, value));
      text->setObjectName(QStringLiteral("shot-bg-slider-value-%1").arg(s));
      head->addWidget(text);
      outer->addLayout(head);
      auto* track = new kit::TrackSlider;
      track->setObjectName(QStringLiteral("shot-bg-slider-%1").arg(s));
      track->set_colours(colour(palette()[Role::Text], 0.12f), colour(palette()[Role::Accent]));
      track->set_fraction(value / kSliderMax[s]);
      // The drag updates this track and its number in place; the release draws the tab again.
      QPointer<kit::TrackSlider> guard(track);
      QPointer<QLabel> number(text);
      track->on_drag([this, s, guard, number](float x, float left, float width) {
        apply(drag_slider(state(), panel_, s, x, left, width), false);
        const float v = slider_value(state(), s);
        if (guard) guard->set_fraction(v / kSliderMax[s]);
        if (number) number->setText(slider_text(s, v));
      });
      track->on_release([this] { apply(release_drag(state(), panel_)); });
      outer->addWidget(track);
    }
  }

  void add_align_and_size(QVBoxLayout* outer, const BackgroundStyle& bg) {
    outer->addWidget(section(palette(), "shot-bg-align"));
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    const char* names[] = {"top_left",     "top_center",  "top_right",     "middle_left", "center",
                           "middle_right", "bottom_left", "bottom_center", "bottom_right"};
    const char* tips[] = {
        "shot-bg-align-top-left",    "shot-bg-align-top-center",    "shot-bg-align-top-right",
        "shot-bg-align-middle-left", "shot-bg-align-center",        "shot-bg-align-middle-right",
        "shot-bg-align-bottom-left", "shot-bg-align-bottom-center", "shot-bg-align-bottom-right"};
    for (int i = 0; i < 9; ++i) {
      const auto align = static_cast<BackgroundAlign>(i);
      auto* cell = new Swatch(QSize(40, 28), bg.align == align, palette());
      cell->setObjectName(QStringLiteral("bg-align-%1").arg(names[i]));
      cell->radius = 6;
      cell->setToolTip(i18n::manager::t(tips[i]));
      const QColor mark = bg.align == align ? colour(palette()[Role::Accent])
                                            : colour(palette()[Role::Text], 0.35f);
      const float mx = std::array{3.0f, 14.0f, 25.0f}[size_t(i % 3)];
      const float my = std::array{3.0f, 9.5f, 16.0f}[size_t(i / 3)];
      cell->paint_inside = [mark, mx, my](QPainter& p, QRectF) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawRoundedRect(QRectF(mx, my, 12, 9), 2, 2);
      };
      QObject::connect(cell, &QPushButton::clicked, cell,
                       [this, align] { apply(set_align(state(), align)); });
      grid->addWidget(cell, i / 3, i % 3);
    }
    auto* wrap = new QHBoxLayout;
    wrap->addLayout(grid);
    wrap->addStretch();
    outer->addLayout(wrap);
    add_output_size(
        outer, state(), palette(), [this](Effect effect) { apply(effect); }, devicePixelRatioF());
  }

  // The panel's vertical scroll bar, when the tab sits in a scroll area.
  QScrollBar* scroll_bar() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w)) return area->verticalScrollBar();
    return nullptr;
  }

  void rebuild() {
    // The panel stays where the user scrolled it while the rows are made again.
    QPointer<QScrollBar> bar(scroll_bar());
    const int scrolled = bar ? bar->value() : 0;
    // A field that had the keyboard keeps it in the new rows: a press in one size box ends the
    // typing in the other, which builds the rows again under the press.
    QString focused;
    if (auto* line = qobject_cast<text::InputLine*>(QApplication::focusWidget());
        line != nullptr && isAncestorOf(line))
      focused = line->objectName();
    drop(layout());
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->setSpacing(10);
    const auto& bg = state().background;
    const int kind = bg ? int(bg->fill) : kKindNone;

    add_fill_row(outer, kind);
    if (bg && bg->fill == BackgroundFill::Wallpaper) {
      auto* packs = new widgets::FlowLayout(6);
      const char* names[] = {"star", "macos", "spring", "sunset", "radial", "unsplash"};
      for (size_t i = 0; i < 6; ++i) {
        const auto pack = static_cast<WallpaperPack>(i);
        packs->addWidget(chip_of(QStringLiteral("chip-pack-%1").arg(names[i]),
                                 i18n::manager::t(std::string("editor-wallpaper-") + names[i]),
                                 bg->wallpaper_pack == pack,
                                 [this, pack] { apply(apply_wallpaper_pack(state(), pack)); }));
      }
      outer->addLayout(packs);
    }
    if (bg && bg->fill == BackgroundFill::Gradient) add_gradients(outer, *bg);
    if (bg && bg->fill == BackgroundFill::Image) add_image_section(outer, *bg);
    if (bg && bg->fill == BackgroundFill::Solid) add_solid(outer, *bg);
    if (bg && (bg->fill == BackgroundFill::Wallpaper || bg->fill == BackgroundFill::Image))
      add_blur(outer, *bg);
    add_sliders(outer, bg.has_value());
    if (bg) add_align_and_size(outer, *bg);
    outer->addStretch();
    if (auto* line = focused.isEmpty() ? nullptr : findChild<text::InputLine*>(focused))
      line->setFocus(Qt::OtherFocusReason);
    // After the new rows are laid out (the layout requests queued by now come first).
    if (bar) {
      QTimer::singleShot(0, this, [bar, scrolled] {
        if (bar) bar->setValue(scrolled);
      });
    }
  }

  TabHost host_;
  PanelState panel_;
  GradientEditorHost gradient_host_;
  QPointer<QWidget> color_editor_;
  std::string thumb_pending_;
  std::string thumb_failed_;
  std::string thumb_path_;
  QImage thumb_image_;
};

}  // namespace

std::unique_ptr<QWidget> make_background_tab(TabHost host) {
  return std::make_unique<BackgroundTab>(std::move(host));
}

void refresh_background_tab(QWidget* tab) {
  if (tab && tab->objectName() == QStringLiteral("shot-bg-tab"))
    static_cast<BackgroundTab*>(tab)->refresh();
}

}  // namespace vexil_ui::windows::screenshots::editor::background
