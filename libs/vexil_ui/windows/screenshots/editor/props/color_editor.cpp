#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/theme/hsv.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

// A painted area that reports pointer fractions (0..1 across and down) while pressed.
class PickArea : public QWidget {
 public:
  using Paint = std::function<void(QPainter&, const QRectF&)>;
  using Pick = std::function<void(float fx, float fy)>;
  PickArea(const QString& id, QSize size, Paint paint, Pick pick, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)), pick_(std::move(pick)) {
    setObjectName(id);
    setFixedSize(size);
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p, QRectF(rect()));
  }
  void mousePressEvent(QMouseEvent* e) override { report(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) report(e);
  }

 private:
  void report(QMouseEvent* e) {
    e->accept();
    const float fx = std::clamp(float(e->position().x() / std::max(width(), 1)), 0.0f, 1.0f);
    const float fy = std::clamp(float(e->position().y() / std::max(height(), 1)), 0.0f, 1.0f);
    pick_(fx, fy);
  }
  Paint paint_;
  Pick pick_;
};

}  // namespace

ColorEditor::ColorEditor(const std::string& start, const theme::ThemePalette& palette,
                         QWidget* owner)
    : QWidget(owner, Qt::Tool) {
  setObjectName("shot-color-editor");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(i18n::manager::t("shot-props-custom-color"));
  const Rgb01 rgb = color_components(start);
  if (const auto hsv = theme::hex_to_hsv(components_hex(rgb.r, rgb.g, rgb.b))) {
    hue_ = hsv->h;
    sat_ = hsv->s;
    val_ = hsv->v;
  }
  setAutoFillBackground(true);
  // The window's own colours: the field's text and caret in the theme's text colour, never the
  // desktop style's (dark text on the dark surface).
  QPalette colours = this->palette();
  const QColor text_colour = theme::to_qcolor(palette[theme::Role::Text]);
  colours.setColor(QPalette::Window, theme::to_qcolor(palette[theme::Role::Surface]));
  colours.setColor(QPalette::WindowText, text_colour);
  colours.setColor(QPalette::Text, text_colour);
  colours.setColor(QPalette::Base, theme::to_qcolor(palette[theme::Role::Surface]));
  setPalette(colours);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  square_ = new PickArea(
      "shot-color-editor-sv", QSize(216, 140),
      [this](QPainter& p, const QRectF& r) {
        painters::paint_quads(p, painters::saturation_value_square(r, hue_));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(r.left() + sat_ * r.width(), r.top() + (1 - val_) * r.height()), 5,
                      5);
      },
      [this](float fx, float fy) { pick_square(fx, 1 - fy); }, this);
  column->addWidget(square_);
  bar_ = new PickArea(
      "shot-color-editor-hue", QSize(216, 14),
      [this](QPainter& p, const QRectF& r) {
        painters::paint_quads(p, painters::hue_bar(r));
        p.setPen(QPen(Qt::white, 2));
        const qreal x = r.left() + hue_ / 360.0 * r.width();
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
      },
      [this](float fx, float) { pick_hue(fx * 360.0f); }, this);
  column->addWidget(bar_);

  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  sample_ = new QWidget(this);
  sample_->setObjectName("shot-color-editor-sample");
  sample_->setFixedSize(24, 24);
  sample_->setAutoFillBackground(true);
  row->addWidget(sample_);
  field_ = new text::InputLine(this, 9);
  field_->setObjectName("shot-color-editor-hex");
  field_->setPalette(colours);
  field_->set_colors(text_colour, theme::to_qcolor(palette[theme::Role::Accent]));
  row->addWidget(field_, 1);
  auto* done = new Chip(
      "common-done", i18n::manager::t("common-done"), palette, [this] { finish(); }, this, 26);
  done->set_active(true);
  row->addWidget(done);
  column->addLayout(row);
  QObject::connect(field_, &text::InputLine::edited, this, [this] {
    const auto hsv = theme::hex_to_hsv(field_->text());
    // Only six digits make a colour here; a short text waits for more typing.
    std::string digits = field_->text();
    digits.erase(0, digits.find_first_not_of('#'));
    if (!hsv || digits.size() != 6) return;
    hue_ = hsv->h;
    sat_ = hsv->s;
    val_ = hsv->v;
    changed(true);
  });
  QObject::connect(field_, &text::InputLine::committed, this, [this] { finish(); });
  changed(true);
  field_->set_text(hex());
}

void ColorEditor::show_beside(const QWidget* anchor) {
  adjustSize();
  if (anchor != nullptr) {
    // Left of the panel that opened it, level with its top, inside that screen's free area.
    const QPoint corner = anchor->mapToGlobal(QPoint(0, 0));
    QPoint at(corner.x() - width() - 8, corner.y());
    if (const QScreen* screen = anchor->screen()) {
      const QRect area = screen->availableGeometry();
      at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
      at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
  }
  show();
}

std::string ColorEditor::hex() const { return theme::hsv_to_hex(hue_, sat_, val_); }

void ColorEditor::pick_square(float s, float v) {
  sat_ = std::clamp(s, 0.0f, 1.0f);
  val_ = std::clamp(v, 0.0f, 1.0f);
  changed(false);
}

void ColorEditor::pick_hue(float hue_degrees) {
  hue_ = std::clamp(hue_degrees, 0.0f, 360.0f);
  changed(false);
}

void ColorEditor::changed(bool from_field) {
  const std::string text = hex();
  if (!from_field) field_->set_text(text);
  QPalette colours = sample_->palette();
  colours.setColor(QPalette::Window, QColor(QString::fromStdString(text)));
  sample_->setPalette(colours);
  square_->update();
  bar_->update();
  if (pick_) pick_(text);
}

void ColorEditor::finish() {
  if (finished_) return;
  finished_ = true;
  if (done_) done_();
  close();
}

void ColorEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    finish();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ColorEditor::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    finished_ = true;
    if (done_) done_();
  }
  event->accept();
}

}  // namespace vexil_ui::windows::screenshots::editor::props
