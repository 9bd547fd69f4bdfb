#include "vexil_ui/windows/screenshots/editor/background/gradient_editor.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/windows/screenshots/editor/background/kit.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"

namespace vexil_ui::windows::screenshots::editor::background {

using theme::Role;

namespace {

using vexil_app::shot_package::CustomGradient;
using vexil_app::shot_package::GradientStop;

QColor stop_colour(const std::string& text) {
  const auto c = props::hex_to_rgba(text);
  return QColor(c.r, c.g, c.b);
}

// Selected stops get the accent; light ones a grey ring so they stay visible on a light panel.
QColor ring(const theme::ThemePalette& palette, const std::string& text, bool selected) {
  if (selected) return colour(palette[Role::Accent]);
  return props::is_light(text) ? QColor(0xC8, 0xC8, 0xC8) : colour(palette[Role::Text], 0.2f);
}

// The bar the stops sit on: a press selects, inserts or moves a stop; a drag moves the selected
// one; the release keeps the look.
class StopBar : public QWidget {
 public:
  explicit StopBar(const GradientEditorHost& host) : host_(host) {
    setObjectName("shot-gstop-at");
    setFixedHeight(24);
    setMinimumWidth(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(host_.palette[Role::Text], 0.1f));
    p.drawRoundedRect(QRectF(0, height() / 2.0 - 2, width(), 4), 2, 2);
    const auto& bg = host_.state->background;
    if (!bg || !bg->custom_gradient) return;
    const auto& stops = bg->custom_gradient->stops;
    const size_t selected = effective_stop(*host_.state, *host_.panel);
    // The selected knob last, on top.
    for (size_t k = 0; k <= stops.size(); ++k) {
      const size_t i = k < stops.size() ? k : selected;
      if ((k < stops.size() && i == selected) || i >= stops.size()) continue;
      const bool sel = i == selected;
      const float d = sel ? 14 : 10;
      const float x = std::clamp(stops[i].at, 0.0f, 1.0f) * float(width());
      const QRectF knob(std::clamp(x - d / 2, 0.0f, float(width()) - d), (height() - d) / 2, d, d);
      p.setBrush(stop_colour(stops[i].color));
      p.setPen(QPen(ring(host_.palette, stops[i].color, sel), 2));
      p.drawEllipse(knob.adjusted(1, 1, -1, -1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const float v = stop_bar_value(float(e->position().x()), 0, float(width()));
    const Effect effect = press_stop_bar(*host_.state, *host_.panel, v);
    // A press that only selected or inserted redraws the rows; a move stays on this bar.
    dragging_ = true;
    host_.apply(effect, false);
    update();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const float v = stop_bar_value(float(e->position().x()), 0, float(width()));
    host_.apply(drag_stop(*host_.state, *host_.panel, v), false);
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    host_.apply(release_drag(*host_.state, *host_.panel), true);
  }

 private:
  GradientEditorHost host_;
  bool dragging_ = false;
};

}  // namespace

// The parts of the gradient editor, top to bottom.
namespace gradient_parts {

// The preview of the gradient itself.
void add_preview(QVBoxLayout& column, const GradientEditorHost& host,
                 const CustomGradient* gradient, bool in_use) {
  const auto& palette = host.palette;
  auto* preview = new Swatch(QSize(10, 36), in_use, palette);
  preview->setObjectName("shot-grad-preview");
  preview->setMinimumWidth(60);
  preview->setMaximumWidth(QWIDGETSIZE_MAX);
  preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  preview->setCursor(Qt::ArrowCursor);
  preview->radius = 10;
  if (gradient) {
    vexil_app::shot_package::BackgroundStyle look;
    look.color = "#1C1C1E";
    look.color2 = "#3A2A6A";
    look.custom_gradient = *gradient;
    if (auto image = vexil_app::shot_background::swatch_image(look))
      preview->image = rgba_to_qimage(*image);
  }
  column.addWidget(preview);
}

// Linear or radial.
void add_style(QVBoxLayout& column, const GradientEditorHost& host, bool radial) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  column.addWidget(section(palette, "shot-bg-grad-spread"));
  auto* kinds = new widgets::FlowLayout(6);
  kinds->addWidget(
      chip(palette, "g-lin", i18n::manager::t("shot-bg-grad-linear"), !radial,
           [apply, &state] { apply(set_gradient_kind(state, GradientSpread::Linear), true); }));
  kinds->addWidget(
      chip(palette, "g-rad", i18n::manager::t("shot-bg-grad-radial"), radial,
           [apply, &state] { apply(set_gradient_kind(state, GradientSpread::Radial), true); }));
  column.addLayout(kinds);
}

// A linear gradient's direction: eight arrows around a centre that is none.
void add_direction(QVBoxLayout& column, const GradientEditorHost& host,
                   const CustomGradient* gradient) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  column.addWidget(section(palette, "shot-bg-grad-angle"));
  struct Cell {
    const char* glyph;
    int direction;  // -1: the centre cell
    const char* id;
    const char* tip;
  };
  static constexpr Cell kCells[] = {{"\u2196", 7, "gdir-ul", "shot-bg-dir-up-left"},
                                    {"\u2191", 0, "gdir-up", "shot-bg-dir-up"},
                                    {"\u2197", 1, "gdir-ur", "shot-bg-dir-up-right"},
                                    {"\u2190", 6, "gdir-left", "shot-bg-dir-left"},
                                    {"\u00B7", -1, "none", nullptr},
                                    {"\u2192", 2, "gdir-right", "shot-bg-dir-right"},
                                    {"\u2199", 5, "gdir-dl", "shot-bg-dir-down-left"},
                                    {"\u2193", 4, "gdir-down", "shot-bg-dir-down"},
                                    {"\u2198", 3, "gdir-dr", "shot-bg-dir-down-right"}};
  const size_t current = direction_of(gradient ? gradient->angle : 180);
  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  for (int i = 0; i < 9; ++i) {
    const Cell& cell = kCells[i];
    const bool sel = cell.direction >= 0 && size_t(cell.direction) == current;
    auto* b = new Swatch(QSize(40, 28), sel, palette);
    b->setObjectName(QStringLiteral("grad-dir-%1").arg(cell.id));
    b->radius = 6;
    b->border = 1;
    if (sel) b->fill = colour(palette[Role::Accent], 0.18f);
    const QColor ink = sel ? colour(palette[Role::Accent]) : colour(palette[Role::Text], 0.7f);
    const QString glyph = QString::fromUtf8(cell.glyph);
    b->paint_inside = [ink, glyph](QPainter& p, QRectF r) {
      QFont f = p.font();
      f.setPixelSize(13);
      p.setFont(f);
      p.setPen(ink);
      p.drawText(r, Qt::AlignCenter, glyph);
    };
    if (cell.direction >= 0) {
      b->setToolTip(i18n::manager::t(cell.tip));
      const size_t direction = size_t(cell.direction);
      QObject::connect(b, &QPushButton::clicked, b, [apply, &state, direction] {
        apply(set_gradient_direction(state, direction), true);
      });
    } else {
      b->setCursor(Qt::ArrowCursor);
      b->setEnabled(false);
    }
    grid->addWidget(b, i / 3, i % 3);
  }
  auto* wrap = new QHBoxLayout;
  wrap->addLayout(grid);
  wrap->addStretch();
  column.addLayout(wrap);
}

// A radial gradient's centre, one of nine places.
void add_centre(QVBoxLayout& column, const GradientEditorHost& host,
                const CustomGradient& gradient) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  column.addWidget(section(palette, "shot-bg-grad-pos"));
  static constexpr const char* kNames[] = {"top_left",    "top_center",    "top_right",
                                           "middle_left", "center",        "middle_right",
                                           "bottom_left", "bottom_center", "bottom_right"};
  static constexpr const char* kTips[] = {
      "shot-bg-align-top-left",    "shot-bg-align-top-center",    "shot-bg-align-top-right",
      "shot-bg-align-middle-left", "shot-bg-align-center",        "shot-bg-align-middle-right",
      "shot-bg-align-bottom-left", "shot-bg-align-bottom-center", "shot-bg-align-bottom-right"};
  const size_t current = centre_of(gradient.cx, gradient.cy);
  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  for (int i = 0; i < 9; ++i) {
    const bool sel = size_t(i) == current;
    auto* b = new Swatch(QSize(40, 28), sel, palette);
    b->setObjectName(QStringLiteral("grad-pos-%1").arg(kNames[i]));
    b->radius = 6;
    b->border = 1;
    if (sel) b->fill = colour(palette[Role::Accent], 0.18f);
    b->setToolTip(i18n::manager::t(kTips[i]));
    QObject::connect(b, &QPushButton::clicked, b,
                     [apply, &state, i] { apply(set_gradient_centre(state, size_t(i)), true); });
    grid->addWidget(b, i / 3, i % 3);
  }
  auto* wrap = new QHBoxLayout;
  wrap->addLayout(grid);
  wrap->addStretch();
  column.addLayout(wrap);
}

// A radial gradient's size.
void add_size(QVBoxLayout& column, const GradientEditorHost& host, const CustomGradient& gradient) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  column.addWidget(section(palette, "shot-bg-grad-size"));
  static constexpr const char* kSizeIds[] = {"gsz-tight", "gsz-mid", "gsz-fill", "gsz-wide"};
  static constexpr const char* kSizeKeys[] = {"shot-bg-grad-size-tight", "shot-bg-grad-size-mid",
                                              "shot-bg-grad-size-fill", "shot-bg-grad-size-wide"};
  const size_t size_now = size_option_of(gradient.size);
  auto* sizes = new widgets::FlowLayout(6);
  for (size_t i = 0; i < 4; ++i)
    sizes->addWidget(
        chip(palette, kSizeIds[i], i18n::manager::t(kSizeKeys[i]), i == size_now,
             [apply, &state, i] { apply(set_gradient_size(state, kGradientSizes[i]), true); }));
  column.addLayout(sizes);
}

// The stops as swatches, the selected one ringed, and "+" while there is room for one more.
void add_stops(QVBoxLayout& column, const GradientEditorHost& host,
               const std::vector<GradientStop>& stops, size_t selected) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  auto* row = new widgets::FlowLayout(6);
  for (size_t i = 0; i < stops.size(); ++i) {
    auto* s = new Swatch(QSize(18, 18), false, palette);
    s->setObjectName(QStringLiteral("shot-gstop-%1").arg(i));
    s->round = true;
    s->fill = stop_colour(stops[i].color);
    const QColor edge = ring(palette, stops[i].color, i == selected);
    s->paint_inside = [edge](QPainter& p, QRectF r) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(edge, 3));
      p.drawEllipse(r);
    };
    PanelState* panel = host.panel;
    QObject::connect(s, &QPushButton::clicked, s,
                     [apply, panel, i] { apply(select_stop(*panel, i), true); });
    row->addWidget(s);
  }
  if (stops.size() <= 5) {
    auto* add = new Swatch(QSize(18, 18), false, palette);
    add->setObjectName("shot-gstop-add");
    add->round = true;
    add->setToolTip(i18n::manager::t("shot-bg-grad-add"));
    const QColor ink = colour(palette[Role::Text], 0.7f);
    add->paint_inside = [ink](QPainter& p, QRectF r) {
      const QPointF c = r.center();
      icons::paint_icon(p, icons::Icon::Plus, ink, QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11));
    };
    PanelState* panel = host.panel;
    QObject::connect(add, &QPushButton::clicked, add,
                     [apply, &state, panel] { apply(add_stop(state, *panel), true); });
    row->addWidget(add);
  }
  column.addLayout(row);
}

// Where the selected stop sits: the bar, its percent, and delete while more than two are left.
void add_stop_position(QVBoxLayout& column, const GradientEditorHost& host,
                       const std::vector<GradientStop>& stops, size_t selected) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  column.addWidget(section(palette, "shot-bg-grad-at"));
  auto* at_row = new QHBoxLayout;
  at_row->setSpacing(8);
  at_row->addWidget(new StopBar(host), 1);
  auto* percent = new QLabel(
      QStringLiteral("%1%").arg(std::lround(std::clamp(stops[selected].at, 0.0f, 1.0f) * 100)));
  percent->setObjectName("shot-gstop-pos");
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  percent->setFont(mono);
  percent->setMinimumWidth(32);
  at_row->addWidget(percent);
  if (stops.size() >= 3) {
    auto* del =
        chip(palette, "shot-gstop-del", QString(), false, [apply, &state, panel = host.panel] {
          apply(delete_stop(state, *panel, effective_stop(state, *panel)), true);
        });
    del->setFixedSize(22, 22);
    del->setIcon(QIcon(icons::icon_pixmap(icons::Icon::Trash, colour(palette[Role::Text], 0.75f),
                                          12, del->devicePixelRatioF())));
    del->setIconSize(QSize(12, 12));
    del->setStyleSheet(del->styleSheet() + QStringLiteral("QPushButton { padding: 0; }"));
    del->setToolTip(i18n::manager::t("common-delete"));
    at_row->addWidget(del);
  }
  column.addLayout(at_row);
}

// The selected stop's colour.
void add_stop_colour(QVBoxLayout& column, const GradientEditorHost& host,
                     const std::vector<GradientStop>& stops, size_t selected) {
  AnnotateState& state = *host.state;
  const auto& palette = host.palette;
  auto apply = host.apply;
  const uint8_t stop_index = static_cast<uint8_t>(std::min<size_t>(selected, 255));
  props::SwatchRows::Handlers handlers;
  PanelState* panel = host.panel;
  handlers.pick = [apply, &state, panel](const std::string& hex) {
    apply(set_stop_color(state, *panel, hex), true);
  };
  handlers.transparent = [apply, &state, panel] {
    apply(set_stop_color(state, *panel, "#00000000"), true);
  };
  const std::string current = stops[selected].color;
  handlers.custom = [custom = host.custom_color, current] {
    if (custom) custom(current);
  };
  auto* swatches = new props::SwatchRows(7, stop_index, palette, std::move(handlers), nullptr);
  swatches->show_current(current, current == "#00000000", false);
  column.addWidget(swatches);
}

}  // namespace gradient_parts

void add_gradient_editor(QVBoxLayout& column, const GradientEditorHost& host) {
  using namespace gradient_parts;
  AnnotateState& state = *host.state;
  const auto& bg = state.background;
  const CustomGradient* gradient = bg && bg->custom_gradient ? &*bg->custom_gradient : nullptr;
  const bool in_use = gradient && !bg->gradient_id;
  const bool radial = gradient && gradient->spread == GradientSpread::Radial;

  add_preview(column, host, gradient, in_use);
  add_style(column, host, radial);
  if (!radial) {
    add_direction(column, host, gradient);
  } else {
    add_centre(column, host, *gradient);
    add_size(column, host, *gradient);
  }

  // The stops.
  column.addWidget(section(host.palette, "shot-bg-grad-stops"));
  const std::vector<GradientStop> stops = gradient ? gradient->stops : std::vector<GradientStop>{};
  const size_t selected = effective_stop(state, *host.panel);
  add_stops(column, host, stops, selected);
  if (stops.empty()) return;
  add_stop_position(column, host, stops, selected);
  add_stop_colour(column, host, stops, selected);
}

}  // namespace vexil_ui::windows::screenshots::editor::background
