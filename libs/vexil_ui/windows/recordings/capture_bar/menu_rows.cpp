#include "vexil_ui/windows/recordings/capture_bar/menu_rows.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;

constexpr int kCheckSide = 14;
constexpr int kPictureSide = 16;
constexpr int kPictureGap = 6;

// The check slot, `kCheckSide` square, with `picture` after it when one is given.
QIcon check_icon(bool on, const QColor& colour, const QIcon* picture = nullptr) {
  const int width = picture ? kCheckSide + kPictureGap + kPictureSide : kCheckSide;
  const int height = picture ? kPictureSide : kCheckSide;
  QPixmap slot(width * 2, height * 2);
  slot.setDevicePixelRatio(2);
  slot.fill(Qt::transparent);
  QPainter p(&slot);
  const qreal top = (height - kCheckSide) / 2.0;
  if (on)
    p.drawPixmap(QRectF(1, top + 1, 12, 12),
                 icons::icon_pixmap(vexil_icons::Icon::Check, colour, 12, 2), QRectF());
  if (picture) picture->paint(&p, QRect(kCheckSide + kPictureGap, 0, kPictureSide, kPictureSide));
  p.end();
  return QIcon(slot);
}

// A row whose label is cut with an ellipsis to the room it has, `trailing` pixels at the right
// kept free (for a chevron).
class MenuRow : public QToolButton {
 public:
  MenuRow(QWidget* parent, QString label, const theme::ThemePalette& p)
      : QToolButton(parent), label_(std::move(label)), colour_(theme::css_color(p[Role::Text])) {
    restyle();
    setText(label_);
  }
  void set_trailing(int pixels) {
    trailing_ = pixels;
    restyle();
    fit_label();
  }
  void fit_label() {
    ensurePolished();
    // The style puts the text 4 px after the icon.
    const int room = width() - 2 * kPadding - iconSize().width() - 4 - trailing_;
    setText(fontMetrics().elidedText(label_, Qt::ElideRight, std::max(room, 0)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QToolButton::resizeEvent(event);
    fit_label();
  }

 private:
  void restyle() {
    setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;padding:0 %1px 0 %2px;"
                                 "font-size:13px;color:%3;text-align:left;}"
                                 "QToolButton:hover{background:#0A84FF;color:white;}")
                      .arg(kPadding + trailing_)
                      .arg(kPadding)
                      .arg(colour_));
  }

  static constexpr int kPadding = 10;
  QString label_;
  QString colour_;
  int trailing_ = 0;
};

}  // namespace

QToolButton* check_row(QWidget* parent, const QString& id, const QString& label, bool on,
                       const theme::ThemePalette& p) {
  auto* row = new MenuRow(parent, label, p);
  row->setObjectName(id);
  row->setFocusPolicy(Qt::NoFocus);
  row->setCursor(Qt::PointingHandCursor);
  row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  row->setIconSize(QSize(14, 14));
  row->setFixedHeight(28);
  row->setMinimumWidth(0);
  row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  row->setToolTip(label);
  set_row_check(row, on, p);
  return row;
}

void reserve_trailing(QToolButton* row, int pixels) {
  if (auto* menu_row = dynamic_cast<MenuRow*>(row)) menu_row->set_trailing(pixels);
}

void set_row_check(QToolButton* row, bool on, const theme::ThemePalette& p) {
  row->setIcon(check_icon(on, theme::to_qcolor(p[Role::Text])));
  row->setProperty("checked-row", on);
}

void set_row_check_and_picture(QToolButton* row, bool on, const QIcon& picture,
                               const theme::ThemePalette& p) {
  row->setIconSize(QSize(kCheckSide + kPictureGap + kPictureSide, kPictureSide));
  row->setIcon(check_icon(on, theme::to_qcolor(p[Role::Text]), &picture));
  row->setProperty("checked-row", on);
  // The label's room depends on the icon's width.
  if (auto* menu_row = dynamic_cast<MenuRow*>(row)) menu_row->fit_label();
}

QLabel* placeholder_line(QWidget* parent, const QString& id, const QString& text,
                         const theme::ThemePalette& p) {
  auto* line = new QLabel(text, parent);
  line->setObjectName(id);
  line->setWordWrap(true);
  line->setStyleSheet(QStringLiteral("font-size:12px;color:%1;padding:8px 10px;background:"
                                     "transparent;")
                          .arg(theme::css_color(p[Role::TextMuted])));
  return line;
}

void add_divider(QVBoxLayout* rows, QWidget* parent, const theme::ThemePalette& p) {
  auto* divider = new QFrame(parent);
  divider->setFixedHeight(1);
  divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  divider->setAttribute(Qt::WA_StyledBackground);
  divider->setStyleSheet(
      QStringLiteral("background:%1;border:none;").arg(theme::css_color(p[Role::Border])));
  rows->addSpacing(4);
  rows->addWidget(divider);
  rows->addSpacing(4);
}

QWidget* list_box(QWidget* parent, const QString& id, QVBoxLayout* into) {
  auto* box = new QWidget(parent);
  box->setObjectName(id);
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  into->addWidget(box);
  return box;
}

void clear_rows(QVBoxLayout* rows) {
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace vexil_ui::windows::recordings::capture_bar
