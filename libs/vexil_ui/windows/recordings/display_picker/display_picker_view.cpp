#include "vexil_ui/windows/recordings/display_picker/display_picker_view.h"

#include <QCursor>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/display_picker/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/start_button.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::display_picker {

namespace {

using theme::Role;

QLabel* label(QWidget* parent, const QString& text, const QString& name, const QFont& font,
              const theme::Rgba& colour) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFont(font);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;border:none;").arg(theme::css_color(colour)));
  return l;
}

}  // namespace

DisplayPickerView::DisplayPickerView(state::AppState& app, uint32_t index, uint32_t width,
                                     uint32_t height)
    : SourcePickerView(app), index_(index) {
  setObjectName(QStringLiteral("display-picker-%1").arg(index));
  windows::set_picker_panel_window(this, uint32_t(index));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);

  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  auto* centre = new QVBoxLayout(this);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("display-card"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(
      QStringLiteral("#display-card{background:%1;border:1px solid %2;"
                     "border-radius:16px;}")
          .arg(theme::css_color(p[Role::Surface]), theme::css_color(p[Role::Border])));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  QFont title_font = font();
  title_font.setPixelSize(16);
  title_font.setWeight(QFont::DemiBold);
  const QString title = QString::fromStdString(
      i18n::manager::lookup_message("record-display-n", {i18n::Arg("n", int64_t(index) + 1)}));
  column->addWidget(label(card, title, QStringLiteral("display-title"), title_font, p[Role::Text]),
                    0, Qt::AlignHCenter);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(13);
  column->addWidget(label(card, QString::fromStdString(size_label(width, height)),
                          QStringLiteral("display-size"), mono, p[Role::TextSecondary]),
                    0, Qt::AlignHCenter);
  start_ = pickers::start_button(card, p, QStringLiteral("display-start"));
  column->addWidget(start_, 0, Qt::AlignHCenter);
  QFont hint_font = font();
  hint_font.setPixelSize(11);
  column->addWidget(label(card, i18n::manager::t("record-esc-cancel"),
                          QStringLiteral("display-hint"), hint_font, p[Role::TextMuted]),
                    0, Qt::AlignHCenter);
  centre->addWidget(card, 0, Qt::AlignCenter);

  confirm_on_click(start_);
}

void DisplayPickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (activated_) return;
  activated_ = true;
  x11::force_window_front(this);
  setFocus();
  // The picker under the pointer takes the keyboard: Return records the display looked at.
  if (geometry().contains(QCursor::pos())) take_keyboard();
}

void DisplayPickerView::confirm() {
  if (orphaned()) return;
  app_.settings.last_display = index_;
  app_.settings.last_source = vexil_app::settings::RecordSource::Display;
  start_recording_with_choice();
}

void DisplayPickerView::paintEvent(QPaintEvent* /*event*/) {
  if (orphaned()) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  if (!still_.isNull()) painter.drawImage(rect(), still_);
  painter.fillRect(rect(), QColor(0, 0, 0, 102));
  painter.setPen(QPen(theme::to_qcolor(p[Role::Accent]), 4));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
}

}  // namespace vexil_ui::windows::recordings::display_picker
