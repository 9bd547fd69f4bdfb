#include "vexil_ui/windows/app/settings/settings_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_capture/own_windows.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/state/settings_writer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/focus_ring.h"
#include "vexil_ui/windows/app/settings/grab_probe.h"
#include "vexil_ui/windows/app/settings/key_capture.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/notices.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::settings {

namespace {

std::optional<bool>& system_dark_override() {
  static std::optional<bool> dark;
  return dark;
}

FolderChooser& chooser_cell() {
  static FolderChooser chooser;
  return chooser;
}

// The Qt folder prompt: non-modal, folders only, one at a time per call.
void qt_folder_chooser(QWidget* parent, const QString& accept, const QString& start,
                       FolderAnswer answer) {
  auto* dialog = new QFileDialog(parent);
  // The folder in effect, else its nearest existing parent, else home.
  QDir folder(start);
  while (!folder.exists() && folder.cdUp()) {
  }
  dialog->setDirectory(folder.exists() && !start.isEmpty() ? folder : QDir::home());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, accept);
  dialog->setWindowModality(Qt::NonModal);
  auto shared = std::make_shared<FolderAnswer>(std::move(answer));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, shared](int result) {
    if (!*shared) return;
    const QStringList chosen = dialog->selectedFiles();
    FolderAnswer reply = std::move(*shared);
    *shared = nullptr;
    if (result != QDialog::Accepted || chosen.isEmpty()) return reply(std::nullopt);
    // The path's own bytes: a name that is not valid UTF-8 must not be silently changed.
    reply(QFile::encodeName(chosen.front()));
  });
  dialog->open();
}

// A tab of the tab column.
class Tab : public QAbstractButton, public Synced {
 public:
  Tab(SettingsPage page, Icon icon, const char* label_key, std::function<bool()> selected)
      : page_(page), icon_(icon), label_key_(label_key), selected_(std::move(selected)) {
    setObjectName(QStringLiteral("settings-tab-") +
                  QString::fromLatin1(page_name(page).data(), int(page_name(page).size())));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(36);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
  }
  SettingsPage page() const { return page_; }
  // Compact, the tab shows its icon alone (its name as its tip).
  void set_compact(bool compact) {
    compact_ = compact;
    setToolTip(compact ? text() : QString());
    update();
  }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setText(i18n::manager::t(label_key_));
    if (compact_) setToolTip(text());
    QFont f = font();
    f.setWeight(selected_() ? QFont::Medium : QFont::Normal);
    setFont(f);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = selected_();
    p.setPen(Qt::NoPen);
    if (selected || underMouse()) {
      p.setBrush(theme::to_qcolor((*palette_)[selected ? Role::FillActive : Role::FillSubtle]));
      p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const QColor ink = theme::to_qcolor((*palette_)[selected ? Role::Text : Role::TextSecondary]);
    const double icon_x = compact_ ? (width() - 16) / 2.0 : 12;
    icons::paint_icon(p, icon_, ink, QRectF(icon_x, (height() - 16) / 2.0, 16, 16));
    if (compact_) return;
    p.setPen(ink);
    p.drawText(rect().adjusted(12 + 16 + 8, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  SettingsPage page_;
  Icon icon_;
  const char* label_key_;
  std::function<bool()> selected_;
  const theme::ThemePalette* palette_ = nullptr;
  bool compact_ = false;
};

// Below this width the window is a narrow tile: the tabs keep their icons alone and the margins
// shrink, leaving the pages the room to put their controls under their labels.
constexpr int kNarrowWidth = 640;

}  // namespace

void change_setting(state::AppState& app,
                    const std::function<void(vexil_app::settings::Settings&)>& edit) {
  edit(app.settings);
  app.write_settings();
  app.notify();
}

SettingsView::SettingsView(state::AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
  setWindowTitle(i18n::manager::t("common-settings"));
  setObjectName(QStringLiteral("settings-window"));
  // Known by its role wherever the capture rules look for it: its title names the program too.
  set_window_role(this, vexil_capture::own_windows::kSettingsRole);
  setMinimumSize(720, 520);
  resize(900, 700);
  track_dialog_window(app_, this);
  close_with_keys(this);
  focus_ring_ = new FocusRing(this);

  root_ = new QHBoxLayout(this);
  auto* root = root_;

  tabs_ = new QWidget;
  tabs_->setObjectName(QStringLiteral("settings-tabs"));
  tabs_->setFixedWidth(180);
  auto* column = new QVBoxLayout(tabs_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // A tab for every page that has a tab name, in page order; the AI page opens only from its
  // own callers.
  struct TabEntry {
    SettingsPage page;
    Icon icon;
    const char* label_key;
  };
  static constexpr TabEntry kTabs[] = {
      {SettingsPage::General, Icon::Gear, "settings-general"},
      {SettingsPage::Recording, Icon::Scan, "settings-tab-recording"},
      {SettingsPage::Screenshot, Icon::Camera, "shot-settings"},
      {SettingsPage::Editing, Icon::PencilSimple, "settings-tab-editing"},
      {SettingsPage::Export, Icon::UploadSimple, "settings-tab-export"},
      {SettingsPage::Shortcuts, Icon::Keyboard, "settings-tab-shortcuts"},
      {SettingsPage::Transcription, Icon::ClosedCaptioning, "settings-transcription"},
      {SettingsPage::Advanced, Icon::SlidersHorizontal, "settings-advanced"},
  };
  for (const TabEntry& entry : kTabs) {
    const SettingsPage page = entry.page;
    auto* tab = new Tab(page, entry.icon, entry.label_key, [this, page] { return page_ == page; });
    connect(tab, &QAbstractButton::clicked, this, [this, page] { show_page(page); });
    column->addWidget(tab);
  }
  column->addStretch(1);
  root->addWidget(tabs_);
  fit_width(width());

  auto* body_column = new QVBoxLayout;
  body_column->setContentsMargins(0, 0, 0, 0);
  body_column->setSpacing(10);
  banner_box_ = new QWidget;
  banner_box_->setObjectName(QStringLiteral("settings-banner-box"));
  banner_box_->setAttribute(Qt::WA_StyledBackground, true);
  auto* banner_row = new QHBoxLayout(banner_box_);
  banner_row->setContentsMargins(0, 0, 6, 0);
  banner_ = new QLabel;
  banner_->setObjectName(QStringLiteral("settings-banner"));
  banner_->setWordWrap(true);
  banner_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  banner_->setMargin(10);
  banner_row->addWidget(banner_, 1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("settings-banner-close"));
  close->setText(QStringLiteral("\u00D7"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QAbstractButton::clicked, this, [this] {
    // A failed save stays dismissed until another save fails; the load notice for the run.
    if (state::settings_save_error()) {
      dismissed_failure_ = state::settings_save_failures();
    } else {
      forget_load_notice();
    }
    banner_box_->hide();
  });
  banner_close_ = close;
  banner_row->addWidget(close, 0, Qt::AlignTop);
  banner_box_->hide();
  body_column->addWidget(banner_box_);
  stack_ = new QStackedWidget;
  stack_->setObjectName(QStringLiteral("settings-body"));
  body_column->addWidget(stack_, 1);
  root->addLayout(body_column, 1);

  conflict_prompt_ = conflict_prompt(*this);
  // Another program's grab is only known on the X server.
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    recorder_.set_grab_probe(chord_grabbed_elsewhere);

  connect(&app_, &state::AppState::changed, this, [this] {
    take_captured_shot_shortcut();
    resync();
  });
  app_.refresh_permissions();
  flow::keep_shot_hotkeys_alive(app_);
  show_page(SettingsPage::Screenshot);
}

SettingsView::~SettingsView() {
  // Released mid-recording: the bindings the recording suspended come back.
  if (recorder_.recording()) {
    qApp->removeEventFilter(this);
    menu::install_key_bindings(app_);
  }
}

const theme::ThemePalette& SettingsView::palette() const {
  const auto mode = app_.settings.general.theme;
  if (mode == vexil_app::settings::ThemeMode::System && system_dark_override())
    return *system_dark_override() ? theme::dark_palette() : theme::light_palette();
  return theme::palette_for(mode);
}

QWidget* SettingsView::make_page(SettingsPage page) {
  QWidget* content = nullptr;
  switch (page) {
    case SettingsPage::General:
      content = general_page(*this);
      break;
    case SettingsPage::Screenshot:
      content = screenshot_page(*this);
      break;
    case SettingsPage::Editing:
      content = editing_page(*this);
      break;
    case SettingsPage::Export:
      content = export_page(*this);
      break;
    case SettingsPage::Shortcuts:
      content = shortcuts_page(*this);
      break;
    case SettingsPage::Advanced:
      content = advanced_page(*this);
      break;
    case SettingsPage::Recording:
      content = recording_page(*this);
      break;
    case SettingsPage::Transcription:
      content = transcription_page(*this);
      break;
    case SettingsPage::Ai:
      content = ai_page(*this);
      break;
    default:
      content = pending_page(page);
      break;
  }
  content->setObjectName(QStringLiteral("settings-page-") +
                         QString::fromLatin1(page_name(page).data(), int(page_name(page).size())));
  auto* scroll = new QScrollArea;
  // The page's controls take the focus, not the area around them (its ring would cover them).
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(narrow_.value_or(false) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  // setWidget turns the fill on; the window's own background shows through instead.
  content->setAutoFillBackground(false);
  stack_->addWidget(scroll);
  return content;
}

void SettingsView::show_page(SettingsPage page) {
  emit closing();  // the focused field commits before its page goes
  if (page != page_ && recorder_.recording()) apply(recorder_.cancel());
  shot_menus = {};
  page_ = page;
  auto& slot = pages_[static_cast<std::size_t>(page)];
  if (!slot) slot = make_page(page);
  stack_->setCurrentWidget(slot->parentWidget()->parentWidget());
  resync();
}

QWidget* SettingsView::page_widget(SettingsPage page) const {
  return pages_[static_cast<std::size_t>(page)].data();
}

namespace {

// Tab follows the page as it reads: its controls in the order of the widget tree, which the
// page's layouts lay out top to bottom and left to right (controls made later, such as a chip
// group's chips, would otherwise come last).
void tab_in_reading_order(QWidget* page) {
  std::vector<QWidget*> order;
  const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w == nullptr || w->isWindow()) continue;
      if (w->focusPolicy() & Qt::TabFocus) order.push_back(w);
      walk(w);
    }
  };
  walk(page);
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

void SettingsView::resync() {
  sync_queued_ = false;
  const theme::ThemePalette& colours = palette();
  synced_palette_ = &colours;
  setWindowTitle(i18n::manager::t("settings-title"));
  // The style's own parts (scroll bars, the folder prompt) in the window's colours.
  QPalette pal = QWidget::palette();
  pal.setColor(QPalette::Window, theme::to_qcolor(colours[Role::WindowBackground]));
  pal.setColor(QPalette::Base, theme::to_qcolor(colours[Role::Surface]));
  pal.setColor(QPalette::Button, theme::to_qcolor(colours[Role::FillActive]));
  pal.setColor(QPalette::Mid, theme::to_qcolor(colours[Role::FillActive]));
  pal.setColor(QPalette::Dark, theme::to_qcolor(colours[Role::TextMuted]));
  pal.setColor(QPalette::WindowText, theme::to_qcolor(colours[Role::Text]));
  pal.setColor(QPalette::ButtonText, theme::to_qcolor(colours[Role::Text]));
  focus_ring_->set_colour(theme::to_qcolor(colours[Role::Accent]));
  pal.setColor(QPalette::Text, theme::to_qcolor(colours[Role::Text]));
  setPalette(pal);
  sync_tree(tabs_, colours);
  if (QWidget* current = page_widget(page_)) {
    sync_tree(current, colours);
    tab_in_reading_order(current);
  }
  sync_tree(conflict_prompt_, colours);
  sync_banner(colours);
  // Pages out of sight sync when they show again.
  update();
}

void SettingsView::sync_banner(const theme::ThemePalette& colours) {
  const QString text = settings_banner_text();
  banner_->setText(text);
  const auto& save_error = state::settings_save_error();
  banner_->setToolTip(save_error ? QString::fromStdString(save_error->to_string()) : QString());
  const QString dismiss = i18n::manager::t("settings-banner-dismiss");
  banner_close_->setToolTip(dismiss);
  banner_close_->setAccessibleName(dismiss);
  const bool dismissed = save_error && dismissed_failure_ == state::settings_save_failures();
  banner_box_->setVisible(!text.isEmpty() && !dismissed);
  banner_box_->setStyleSheet(
      QStringLiteral("#settings-banner-box { background: %2; border: 1px solid %3;"
                     " border-radius: 8px; } QLabel, QToolButton { color: %1; background: "
                     "transparent; border: none; } QToolButton { font-size: 16px; padding: 2px"
                     " 6px; }")
          .arg(theme::to_qcolor(colours[Role::Text]).name(QColor::HexArgb),
               theme::to_qcolor(colours[Role::Surface]).name(QColor::HexArgb),
               theme::to_qcolor(colours[Role::Warning]).name(QColor::HexArgb)));
}

void SettingsView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) resync();
  QWidget::changeEvent(event);
}

void SettingsView::closeEvent(QCloseEvent* event) {
  emit closing();
  if (recorder_.recording()) apply(recorder_.cancel());
  QWidget::closeEvent(event);
}

void SettingsView::paintEvent(QPaintEvent*) {
  const theme::ThemePalette& colours = palette();
  // The desktop turned dark or light: follow at the next turn of the loop.
  if (&colours != synced_palette_ && !sync_queued_) {
    sync_queued_ = true;
    QTimer::singleShot(0, this, [this] { resync(); });
  }
  QPainter p(this);
  p.fillRect(rect(), theme::to_qcolor(colours.window_background()));
}

void SettingsView::fit_width(int width) {
  const bool narrow = width < kNarrowWidth;
  if (narrow_ == narrow) return;
  narrow_ = narrow;
  root_->setContentsMargins(narrow ? 10 : 28, narrow ? 12 : 20, narrow ? 10 : 28, narrow ? 12 : 28);
  root_->setSpacing(narrow ? 8 : 18);
  tabs_->setFixedWidth(narrow ? 40 : 180);
  for (Tab* tab : tabs_->findChildren<Tab*>()) tab->set_compact(narrow);
  // A page whose widest row of choices is wider than a narrow tile scrolls sideways rather than
  // cutting it off.
  if (stack_ != nullptr)
    for (QScrollArea* scroll : stack_->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly))
      scroll->setHorizontalScrollBarPolicy(narrow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void SettingsView::resizeEvent(QResizeEvent* event) {
  fit_width(event->size().width());
  QWidget::resizeEvent(event);
  if (conflict_prompt_->isVisible()) conflict_prompt_->setGeometry(rect());
}

void SettingsView::begin_binding_capture(ShortcutSlot slot) {
  // The keys go to the recording, not to a field being edited.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
    emit closing();
    focus->clearFocus();
  }
  recorder_.begin(slot);
  menu::suspend_key_bindings(app_);
  if (is_shot_hotkey_slot(slot)) flow::begin_shot_shortcut_capture(app_);
  qApp->installEventFilter(this);
  setFocus(Qt::OtherFocusReason);
  resync();
}

void SettingsView::commit_binding(std::string_view binding) {
  apply(recorder_.commit(binding, app_.settings.shortcuts));
}

void SettingsView::take_captured_shot_shortcut() {
  if (!recorder_.recording() || recorder_.conflict() || !app_.captured_shortcut) return;
  const std::string binding = std::exchange(app_.captured_shortcut, std::nullopt).value();
  commit_binding(binding);
}

void SettingsView::clear_binding(ShortcutSlot slot) { apply(recorder_.clear(slot)); }

void SettingsView::use_binding_here() { apply(recorder_.use_here()); }

void SettingsView::keep_binding_owner() { apply(recorder_.keep_owner()); }

void SettingsView::select_shortcut_tab(uint8_t group) {
  shortcut_group = group;
  resync();
}

void SettingsView::reset_shortcuts() {
  change_setting(app_, [](vexil_app::settings::Settings& s) {
    s.shortcuts = vexil_app::settings::ShortcutSettings{};
  });
  menu::install_key_bindings(app_);
}

void SettingsView::apply(RecorderEffects effects) {
  if (effects.ended) qApp->removeEventFilter(this);
  if (!effects.writes.empty()) {
    change_setting(app_, [&](vexil_app::settings::Settings& s) {
      for (auto& [slot, binding] : effects.writes)
        set_app_shortcut(s.shortcuts, slot, std::move(binding));
    });
  }
  if (effects.ended) menu::install_key_bindings(app_);
  if (effects.redraw) resync();
}

void SettingsView::capture_key(const QKeyEvent& event) {
  const CapturedKey key = read_key_event(event);
  const ShortcutSlot slot = recorder_.slot();
  switch (key.kind) {
    case CapturedKey::Kind::Escape:
      apply(recorder_.escape());
      break;
    case CapturedKey::Kind::Modifier:
      apply(recorder_.modifier(modifier_binding_name(key.modifier, slot), app_.settings.shortcuts));
      break;
    case CapturedKey::Kind::Key:
      commit_binding(keystroke_binding(key.held, key.key, slot));
      break;
    case CapturedKey::Kind::Unknown:
      break;
  }
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!recorder_.recording() || widget == nullptr || widget->window() != window()) return false;
  // While recording, every key of this window is the recorder's, shortcuts included.
  event->accept();
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat()) capture_key(*key);
  }
  return true;
}

void SettingsView::set_system_dark_override(std::optional<bool> dark) {
  system_dark_override() = dark;
}

void SettingsView::set_folder_chooser(FolderChooser chooser) {
  chooser_cell() = std::move(chooser);
}

FolderChooser SettingsView::folder_chooser() {
  if (chooser_cell()) return chooser_cell();
  return qt_folder_chooser;
}

}  // namespace vexil_ui::windows::app::settings
