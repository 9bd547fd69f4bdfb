#include "vexil_ui/windows/screenshots/area_picker/fixed_size/name_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "vexil_app/settings/settings.h"
#include "vexil_core/ascii.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

using theme::css_color;
using theme::Role;

}  // namespace

std::optional<FixedSizePreset> named_preset(FixedSizePreset draft, std::string_view typed) {
  const std::string_view name = vexil_core::ascii::trim(typed);
  if (name.empty()) return std::nullopt;
  draft.name = std::string(name);
  return draft;
}

void store_named_preset(vexil_app::settings::ScreenshotSettings& settings,
                        const FixedSizePreset& preset) {
  settings.upsert_fixed_size_preset(preset);
  settings.set_default_fixed_size_preset(preset.id);
}

std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\n' && c != '\r') out.push_back(c);
  return out;
}

FixedSizeNameWindow::FixedSizeNameWindow(FixedSizePreset draft,
                                         std::function<void(const FixedSizePreset&)> saved,
                                         const theme::ThemePalette& palette)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      draft_(std::move(draft)),
      saved_(std::move(saved)),
      palette_(&palette) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QString title = i18n::manager::t("shot-fixed-save-title");
  setWindowTitle(title);
  const theme::ThemePalette& pal = *palette_;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* root = theme::window_root(title, pal, this);
  outer->addWidget(root);
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  auto* hint = new QLabel(i18n::manager::t("shot-fixed-save-hint"), root);
  hint->setWordWrap(true);
  hint->setStyleSheet(
      QStringLiteral("font-size:12px;color:%1;").arg(css_color(pal[Role::TextSecondary])));
  column->addWidget(hint);
  // The field's box: its border takes the accent colour while the name is being edited.
  box_ = new QWidget(root);
  box_->setObjectName(QStringLiteral("fixed-save-name-field"));
  box_->setAttribute(Qt::WA_StyledBackground);
  box_->setFixedHeight(32);
  box_->setCursor(Qt::IBeamCursor);
  auto* box_row = new QHBoxLayout(box_);
  box_row->setContentsMargins(10, 0, 10, 0);
  field_ = new text::InputLine(box_, kPresetNameLimit);
  box_row->addWidget(field_, 1, Qt::AlignVCenter);
  field_->installEventFilter(this);
  QPalette text_palette = field_->palette();
  text_palette.setColor(QPalette::Text, theme::to_qcolor(pal[Role::Text]));
  field_->setPalette(text_palette);
  field_->set_colors(theme::to_qcolor(pal[Role::Accent]), theme::to_qcolor(pal[Role::AccentSoft]));
  field_->setObjectName(QStringLiteral("fs-save-name"));
  field_->set_filter([](std::string_view text) { return one_line(text); });
  field_->set_placeholder(i18n::manager::lookup_message("shot-fixed-save-placeholder"));
  const bool named = !vexil_core::ascii::trim(draft_.name).empty();
  field_->set_text(named ? draft_.name : i18n::manager::lookup_message("shot-fixed-untitled"));
  // Typing goes on after the name: the caret starts at its end, nothing selected.
  const size_t end = text::textinput::char_count(field_->text());
  field_->set_input_sel(end, end);
  column->addWidget(box_);
  message_ = new QLabel(i18n::manager::t("shot-fixed-save-empty"), root);
  message_->setObjectName(QStringLiteral("fs-save-empty"));
  message_->setStyleSheet(
      QStringLiteral("font-size:12px;color:%1;").arg(css_color(pal[Role::Danger])));
  message_->hide();
  column->addWidget(message_);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = new QPushButton(i18n::manager::t("common-cancel"), root);
  cancel->setObjectName(QStringLiteral("fs-save-cancel"));
  cancel->setCursor(Qt::PointingHandCursor);
  cancel->setFixedHeight(32);
  cancel->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                                       "border-radius:8px;padding:0 16px;font-size:13px;}"
                                       "QPushButton:hover{background:%3;}")
                            .arg(css_color(pal[Role::Surface]), css_color(pal[Role::Text]),
                                 css_color(pal[Role::FillActive])));
  save_ = new QPushButton(i18n::manager::t("shot-fixed-save"), root);
  save_->setObjectName(QStringLiteral("fs-save-ok"));
  save_->setCursor(Qt::PointingHandCursor);
  save_->setFixedHeight(32);
  // Disabled, it is dimmed to 0.45 and has no hover.
  theme::Rgba dim_fill = pal[Role::Accent];
  dim_fill.a *= 0.45f;
  theme::Rgba dim_text = pal[Role::OnAccent];
  dim_text.a *= 0.45f;
  save_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;"
                                      "border-radius:8px;padding:0 16px;font-size:13px;"
                                      "font-weight:500;}"
                                      "QPushButton:hover{background:%3;}"
                                      "QPushButton:disabled{background:%4;color:%5;}")
                           .arg(css_color(pal[Role::Accent]), css_color(pal[Role::OnAccent]),
                                css_color(pal[Role::AccentHover]), css_color(dim_fill),
                                css_color(dim_text)));
  save_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(field_, &text::InputLine::committed, this, [this] { save(); });
  connect(field_, &text::InputLine::cancelled, this, &QWidget::close);
  // Any edit of the text (Backspace on a blank name too) takes the message away; caret moves
  // and selections leave it.
  connect(field_, &text::InputLine::edited, this, [this] {
    message_on_ = false;
    refresh();
  });
  resize(380, std::max(220, sizeHint().height()));
  setMinimumSize(360, 220);
  refresh();
}

void FixedSizeNameWindow::refresh() {
  const theme::ThemePalette& pal = *palette_;
  box_->setStyleSheet(
      QStringLiteral("#fixed-save-name-field{background:%1;border:1px solid %2;"
                     "border-radius:8px;}")
          .arg(css_color(pal[Role::Surface]),
               css_color(pal[field_->hasFocus() ? Role::Accent : Role::BorderStrong])));
  const bool blank = vexil_core::ascii::trim(field_->text()).empty();
  // A blank name dims Save and leaves it without clicks.
  save_->setEnabled(!blank);
  message_->setVisible(message_on_);
}

void FixedSizeNameWindow::save() {
  const auto preset = named_preset(draft_, field_->text());
  if (!preset) {
    message_on_ = true;
    refresh();
    return;
  }
  if (saved_) saved_(*preset);
  close();
}

bool FixedSizeNameWindow::empty_message_shown() const { return message_on_; }
bool FixedSizeNameWindow::save_enabled() const { return save_->isEnabled(); }

bool FixedSizeNameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    refresh();
  return QWidget::eventFilter(watched, event);
}

void FixedSizeNameWindow::mousePressEvent(QMouseEvent* event) {
  // A press anywhere in the window (the box around the text included) edits the name.
  field_->setFocus();
  QWidget::mousePressEvent(event);
}

void FixedSizeNameWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void open_fixed_size_save_name(state::AppState& app, FixedSizePreset draft,
                               std::function<void()> step_aside, std::function<void()> restore,
                               std::function<void(const FixedSizePreset&)> saved) {
  // The window being replaced goes without its restore: the pickers stay aside for the new one.
  if (QWidget* old = app.fixed_size_name_window.data()) {
    old->disconnect(&app);
    old->close();
  }
  auto* view = new FixedSizeNameWindow(
      std::move(draft),
      [app = QPointer<state::AppState>(&app),
       saved = std::move(saved)](const FixedSizePreset& preset) {
        if (app.isNull()) return;
        store_named_preset(app->settings.screenshot, preset);
        app->write_settings();
        app->notify();
        if (saved) saved(preset);
      },
      theme::palette_for(app.settings.general.theme));
  if (step_aside) step_aside();
  QObject::connect(view, &QObject::destroyed, &app,
                   [app = QPointer<state::AppState>(&app), restore = std::move(restore)] {
                     if (app.isNull()) return;
                     app->fixed_size_name_window.clear();
                     if (restore) restore();
                   });
  app.fixed_size_name_window = view;
  // Centred on the display under the pointer, above the stills of the pickers.
  if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
    view->move(screen->availableGeometry().center() - view->rect().center());
  view->show();
  view->raise();
  view->activateWindow();
  view->name_field()->setFocus();
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
