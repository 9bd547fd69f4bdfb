#include "vexil_ui/windows/screenshots/editor/tools/bar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/painters/painters.h"
#include "vexil_ui/widgets/flow_layout.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"
#include "vexil_ui/windows/shared/picker_tools.h"

namespace vexil_ui::windows::screenshots::editor::tools {

namespace {

using theme::Role;

QColor role(const theme::ThemePalette& p, Role r) { return theme::to_qcolor(p[r]); }

// One option of the variant panel: a small drawing of the variant in the tool colour.
class VariantButton : public QWidget {
 public:
  VariantButton(VariantChoice choice, bool current, QColor ink, const theme::ThemePalette& palette,
                std::function<void()> click, QWidget* parent)
      : QWidget(parent),
        choice_(choice),
        current_(current),
        ink_(ink),
        palette_(palette),
        click_(std::move(click)) {
    setObjectName(QString::fromStdString("annotate-variant-" + variant_name(choice)));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    widgets::install_chip_tip(
        this, [key = variant_label_key(choice)] { return i18n::manager::t(key); }, std::nullopt,
        palette);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (current_)
      p.setBrush(role(palette_, Role::AccentSoft));
    else if (underMouse())
      p.setBrush(role(palette_, Role::FillSubtle));
    else
      p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QRectF g(8, 8, 16, 16);
    using V = ToolVariant;
    const V v = choice_.variant;
    if (v == V::Mosaic) {
      painters::paint_mosaic_glyph(p, choice_.mosaic, g, ink_);
      return;
    }
    const bool filled = v == V::RectFill || v == V::RectRoundFill || v == V::EllipseFill ||
                        v == V::CircleFill || v == V::PolygonFill;
    p.setPen(QPen(ink_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(filled ? QBrush(ink_) : QBrush(Qt::NoBrush));
    QPainterPath path;
    switch (v) {
      case V::Line:
        path.moveTo(g.bottomLeft());
        path.lineTo(g.topRight());
        break;
      case V::Arrow:
        path.moveTo(g.bottomLeft());
        path.lineTo(g.topRight());
        path.moveTo(g.right() - 6, g.top());
        path.lineTo(g.topRight());
        path.lineTo(g.right(), g.top() + 6);
        break;
      case V::ArrowCurve:
        path.moveTo(g.bottomLeft());
        path.quadTo(g.left(), g.top(), g.right(), g.top());
        path.moveTo(g.right() - 5, g.top() - 3);
        path.lineTo(g.topRight());
        path.lineTo(g.right() - 5, g.top() + 4);
        break;
      case V::RectOutline:
      case V::RectFill:
        path.addRect(g.adjusted(0, 3, 0, -3));
        break;
      case V::RectRoundOutline:
      case V::RectRoundFill:
        path.addRoundedRect(g.adjusted(0, 3, 0, -3), 4, 4);
        break;
      case V::EllipseOutline:
      case V::EllipseFill:
        path.addEllipse(g.adjusted(0, 3, 0, -3));
        break;
      case V::CircleOutline:
      case V::CircleFill:
        path.addEllipse(g);
        break;
      case V::PolygonOutline:
      case V::PolygonFill: {
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
          const double a = M_PI / 3 * i + M_PI / 6;
          hex << g.center() + QPointF(8 * std::cos(a), 8 * std::sin(a));
        }
        path.addPolygon(hex);
        path.closeSubpath();
        break;
      }
      default:
        break;
    }
    p.drawPath(path);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  VariantChoice choice_;
  bool current_;
  QColor ink_;
  theme::ThemePalette palette_;
  std::function<void()> click_;
};

constexpr std::span<const Tool> kBarTools =
    vexil_app::draw_tools::bar_tools(vexil_app::draw_tools::Surface::editor);

QString letter_of(Tool tool) {
  const char c = vexil_app::draw_tools::spec(tool).letter;
  return c != 0 ? QString(QChar(c)).toUpper() : QString();
}

}  // namespace

ToolBar::ToolBar(const AnnotateState& state, const theme::ThemePalette& palette,
                 std::function<void(Tool)> choose, std::function<void(VariantChoice)> variant,
                 QWidget* panel_parent, QWidget* parent)
    : QWidget(parent),
      state_(state),
      palette_(palette),
      choose_(std::move(choose)),
      variant_(std::move(variant)),
      panel_parent_(panel_parent) {
  setObjectName("shot-tool-bar");
  // The buttons wrap onto a further row where the window is narrower than the row (a tiling
  // manager gives a window less than its minimum width).
  auto* row = new widgets::FlowLayout(2, this);
  row->setContentsMargins(0, 0, 0, 0);
  for (const Tool tool : kBarTools) {
    const vexil_app::draw_tools::ToolSpec& spec = vexil_app::draw_tools::spec(tool);
    auto* button = new kit::BarButton(
        QString("shot-tool-") + QLatin1String(spec.name), picker_tools::tool_icon(tool),
        std::string(spec.label_key), palette_, [this, tool] { choose_(tool); }, this);
    const QString letter = letter_of(tool);
    if (!letter.isEmpty()) {
      button->set_tip_keys(letter);
      auto* badge = new QLabel(letter, button);
      badge->setObjectName("shot-tool-badge");
      QFont small = badge->font();
      small.setPixelSize(8);
      badge->setFont(small);
      badge->setAttribute(Qt::WA_TransparentForMouseEvents);
      badge->adjustSize();
      badge->move(32 - 3 - badge->width(), 32 - 1 - badge->height());
    }
    row->addWidget(button);
    buttons_.push_back(button);
  }
  set_palette(palette_);
}

void ToolBar::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  for (kit::BarButton* b : buttons_) {
    b->set_palette(palette_);
    if (auto* badge = b->findChild<QLabel*>("shot-tool-badge"))
      badge->setStyleSheet(QString("color: %1; background: transparent;")
                               .arg(role(palette_, Role::TextMuted).name()));
  }
  panel_tool_.reset();  // drawn again in the new colours
  sync();
}

void ToolBar::sync() {
  const Tool current = state_.tool;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->set_active(kBarTools[i] == current);
  const std::optional<Tool> row = state_.variant_row;
  if (!row || variants_for(*row).empty()) {
    if (panel_) panel_->hide();
    panel_tool_.reset();
    return;
  }
  if (row != panel_tool_ || current_variant(state_.style, *row) != panel_current_)
    rebuild_panel(*row);
}

void ToolBar::rebuild_panel(Tool tool) {
  delete panel_;
  panel_tool_ = tool;
  panel_current_ = current_variant(state_.style, tool);
  panel_ = new QWidget(panel_parent_);
  panel_->setObjectName(QString("shot-variant-") +
                        QLatin1String(vexil_app::draw_tools::spec(tool).name));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(
      QString("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
          .arg(panel_->objectName(), role(palette_, Role::PanelBackground).name(QColor::HexArgb),
               role(palette_, Role::Hairline).name(QColor::HexArgb)));
  auto* shadow = new QGraphicsDropShadowEffect(panel_);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 6);
  shadow->setColor(QColor(0, 0, 0, 89));
  panel_->setGraphicsEffect(shadow);
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);
  const QColor ink = [&] {
    auto c = vexil_app::overlay::OverlayColor::parse(state_.style.color);
    return c && !c->is_transparent() ? QColor(QRgb(c->value)) : role(palette_, Role::TextSecondary);
  }();
  for (const VariantChoice& choice : variants_for(tool))
    row->addWidget(new VariantButton(
        choice, choice == panel_current_, ink, palette_, [this, choice] { variant_(choice); },
        panel_));
  panel_->setFixedHeight(40);
  panel_->adjustSize();
  // Under the tool's button, 4 px below it.
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (kBarTools[i] == tool) {
      const QPoint at = buttons_[i]->mapTo(panel_parent_, QPoint(0, 36));
      panel_->move(at);
    }
  panel_->show();
  panel_->raise();
  widgets::fade_in(panel_, panel_->objectName());
}

}  // namespace vexil_ui::windows::screenshots::editor::tools
