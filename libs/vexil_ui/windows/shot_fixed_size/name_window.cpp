#include "vexil_ui/windows/shot_fixed_size/name_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/input_line.h"

namespace vexil_ui::windows::shot_fixed_size {

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace

std::optional<FixedSizePreset> named_preset(FixedSizePreset draft, std::string_view typed) {
  const std::string_view name = trimmed(typed);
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
                                         std::function<void(const FixedSizePreset&)> saved)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      draft_(std::move(draft)),
      saved_(std::move(saved)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(i18n::manager::t("shot-fixed-save-title"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  auto* hint = new QLabel(i18n::manager::t("shot-fixed-save-hint"), this);
  hint->setWordWrap(true);
  column->addWidget(hint);
  field_ = new text::InputLine(this, kPresetNameLimit);
  field_->setObjectName(QStringLiteral("fs-save-name"));
  field_->set_filter([](std::string_view text) { return one_line(text); });
  field_->set_placeholder(i18n::manager::lookup_message("shot-fixed-save-placeholder"));
  const bool named = !trimmed(draft_.name).empty();
  field_->set_text(named ? draft_.name : i18n::manager::lookup_message("shot-fixed-untitled"));
  column->addWidget(field_);
  message_ = new QLabel(i18n::manager::t("shot-fixed-save-empty"), this);
  message_->setObjectName(QStringLiteral("fs-save-empty"));
  message_->setStyleSheet(QStringLiteral("color: #FF453A"));
  message_->hide();
  column->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(i18n::manager::t("common-cancel"), this);
  cancel->setObjectName(QStringLiteral("fs-save-cancel"));
  save_ = new QPushButton(i18n::manager::t("shot-fixed-save"), this);
  save_->setObjectName(QStringLiteral("fs-save-ok"));
  save_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(field_, &text::InputLine::committed, this, [this] { save(); });
  connect(field_, &text::InputLine::cancelled, this, &QWidget::close);
  connect(field_, &text::InputLine::edited, this, [this] {
    if (!trimmed(field_->text()).empty()) message_on_ = false;
    refresh();
  });
  resize(360, sizeHint().height());
  refresh();
}

void FixedSizeNameWindow::refresh() {
  const bool blank = trimmed(field_->text()).empty();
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
  auto* view = new FixedSizeNameWindow(std::move(draft),
                                       [app = QPointer<state::AppState>(&app),
                                        saved = std::move(saved)](const FixedSizePreset& preset) {
                                         if (app.isNull()) return;
                                         store_named_preset(app->settings.screenshot, preset);
                                         app->write_settings();
                                         app->notify();
                                         if (saved) saved(preset);
                                       });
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

}  // namespace vexil_ui::windows::shot_fixed_size
