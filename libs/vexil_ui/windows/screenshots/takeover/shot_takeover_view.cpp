#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "vexil_capture/permissions.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::screenshots::takeover {

namespace {

using vexil_capture::permissions::PermissionState;

using theme::css_color;
using theme::Role;

QPushButton* button(const char* id, const QString& text, const theme::Rgba& bg,
                    const theme::Rgba& hover, const theme::Rgba& fg, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedHeight(32);
  b->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                     "padding:0 16px;font-size:13px;font-weight:500;}"
                     "QPushButton:hover{background:%3;}")
          .arg(css_color(bg), css_color(fg), css_color(hover)));
  return b;
}

}  // namespace

std::function<void(state::AppState&)>& ShotTakeoverView::rebuild_hook() {
  static std::function<void(state::AppState&)> hook = [](state::AppState& app) {
    flow::rebuild_shot_hotkeys(app);
  };
  return hook;
}

QString takeover_body(state::AppState& app) {
  const auto& keys = app.settings.shortcuts.screenshot;
  return QString::fromStdString(i18n::manager::lookup_message(
      "shot-takeover-body", {i18n::Arg("full", keys::global_shortcut_label(keys.fullscreen)),
                             i18n::Arg("area", keys::global_shortcut_label(keys.area)),
                             i18n::Arg("window", keys::global_shortcut_label(keys.window))}));
}

bool needs_input_hint(state::AppState& app) {
  if (app.permissions.input_monitoring == PermissionState::Granted) return false;
  return vexil_capture::permissions::probe_fast().input_monitoring != PermissionState::Granted;
}

ShotTakeoverView::ShotTakeoverView(state::AppState& app, bool hint) : app_(&app) {
  const theme::ThemePalette& pal = theme::palette_for(app.settings.general.theme);
  const QString title = i18n::manager::t("shot-takeover-title");
  setWindowTitle(title);
  setObjectName(QStringLiteral("shot-takeover"));
  track_dialog_window(app, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* root = theme::window_root(title, pal, this);
  outer->addWidget(root);
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  auto* heading = new QLabel(title, root);
  heading->setObjectName(QStringLiteral("takeover-title"));
  heading->setWordWrap(true);
  heading->setStyleSheet(
      QStringLiteral("font-size:18px;font-weight:600;color:%1;").arg(css_color(pal[Role::Text])));
  column->addWidget(heading);
  auto* body = new QLabel(takeover_body(app), root);
  body->setObjectName(QStringLiteral("takeover-body"));
  body->setWordWrap(true);
  body->setStyleSheet(
      QStringLiteral("font-size:13px;color:%1;").arg(css_color(pal[Role::TextSecondary])));
  column->addWidget(body);
  if (hint) {
    auto* warn = new QLabel(i18n::manager::t("shot-takeover-input-hint"), root);
    warn->setObjectName(QStringLiteral("takeover-input-hint"));
    warn->setWordWrap(true);
    warn->setStyleSheet(
        QStringLiteral("font-size:12px;color:%1;").arg(css_color(pal[Role::Warning])));
    column->addWidget(warn);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* accept = button("takeover-accept", i18n::manager::t("shot-takeover-accept"),
                        pal[Role::Accent], pal[Role::AccentHover], pal[Role::OnAccent], root);
  auto* keep = button("takeover-keep", i18n::manager::t("shot-takeover-keep"),
                      pal[Role::FillSubtle], pal[Role::FillActive], pal[Role::Text], root);
  // Return presses the focused button, Take Over unless the user moved to Keep.
  accept->setAutoDefault(true);
  keep->setAutoDefault(true);
  connect(accept, &QPushButton::clicked, this, [this] { choose(true); });
  connect(keep, &QPushButton::clicked, this, [this] { choose(false); });
  row->addWidget(accept);
  row->addWidget(keep);
  row->addStretch(1);
  column->addLayout(row);
  // As tall as the wrapped text and the buttons at the fixed width; the style sheets' fonts
  // count only once the widgets are polished. A longer text than fits grows the window rather
  // than clipping it.
  accept->setFocus();
  ensurePolished();
  const int height = std::max(outer->totalHeightForWidth(kWidth), 1);
  setFixedSize(kWidth, height);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(kWidth / 2, height / 2));
}

void ShotTakeoverView::keyPressEvent(QKeyEvent* event) {
  // Return with no button focused: the question's default answer.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    choose(true);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Once the listener has grabbed the keys again after a take-over, names each key another program
// still holds (it reaches that program too), so the user knows which ones at once.
void report_held_keys(state::AppState& app, uint64_t grabs_before) {
  auto* timer = new QTimer(&app);
  timer->setInterval(50);
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, grabs_before, &app] {
    if (app.hotkeys && app.hotkeys->grabs_done() <= grabs_before && ++*waited < 60) return;
    timer->stop();
    timer->deleteLater();
    if (!app.hotkeys) return;
    const auto held = app.hotkeys->refused();
    if (held.empty()) return;
    QStringList names;
    for (const auto& [text, kind] : flow::shot_hotkey_bindings(app.settings))
      if (std::find(held.begin(), held.end(), kind) != held.end())
        names << QString::fromStdString(keys::global_shortcut_label(text));
    shell::dlog::log_line("shot takeover: keys held by another program: " +
                          names.join(QStringLiteral(", ")).toStdString());
    open_shot_toast(i18n::manager::t_arg("shot-takeover-keys-held", "list",
                                         names.join(QStringLiteral(", ")).toStdString()));
    app.notify();
  });
  timer->start();
}

void ShotTakeoverView::choose(bool take_over) {
  state::AppState& app = *app_;
  const uint64_t grabs_before = app.hotkeys ? app.hotkeys->grabs_done() : 0;
  app.settings.screenshot.hotkey_takeover = take_over;
  app.settings.screenshot.takeover_prompted = true;
  app.write_settings();
  app.shot_takeover_window.clear();
  app.notify();
  close();
  shell::defer(&app, [app = QPointer<state::AppState>(&app), take_over, grabs_before] {
    if (app.isNull()) return;
    rebuild_hook()(*app);
    if (take_over) report_held_keys(*app, grabs_before);
  });
}

namespace {

// The window the user is looking at as the prompt comes: the active one, else the newest editor.
QWidget* window_in_front(state::AppState& app) {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (auto it = app.annotate_windows.rbegin(); it != app.annotate_windows.rend(); ++it)
    if (!it->isNull() && (*it)->isVisible()) return it->data();
  return nullptr;
}

// Kept above the window it asks about (by the window manager, transient for it) and centred on
// it: a plain window of its own would open behind an editor the user works in.
void place_over(QWidget* view, QWidget* over) {
  if (view == nullptr || over == nullptr || over == view) return;
  if (QWindow* handle = view->windowHandle(); handle != nullptr && over->windowHandle() != nullptr)
    handle->setTransientParent(over->windowHandle());
  view->move(over->frameGeometry().center() - QPoint(view->width() / 2, view->height() / 2));
  front_window(view);
}

}  // namespace

void open_shot_takeover_prompt(state::AppState& app) {
  QWidget* over = window_in_front(app);
  auto* view = open_dialog<ShotTakeoverView>(app.shot_takeover_window, [&app] {
    return new ShotTakeoverView(app, needs_input_hint(app));
  });
  place_over(view, over);
}

void keep_prompt_over(state::AppState& app, QWidget* editor) {
  QWidget* view = app.shot_takeover_window.data();
  if (view == nullptr || !view->isVisible() || editor == nullptr) return;
  place_over(view, editor);
}

bool capture_in_progress(const state::AppState& app) {
  const auto open = [](const state::WindowList& list) {
    for (const auto& w : list)
      if (!w.isNull()) return true;
    return false;
  };
  return open(app.shot_area_pickers) || open(app.shot_window_pickers) ||
         !app.shot_countdown.isNull() || !app.shot_scroll_bar.isNull();
}

void open_shot_takeover_prompt_after_capture(state::AppState& app, int settle_ms) {
  static bool waiting = false;
  if (waiting) return;
  waiting = true;
  auto* timer = new QTimer(&app);
  timer->setObjectName(QStringLiteral("vexil-takeover-wait"));
  timer->setInterval(150);
  const auto check = [timer, app = QPointer<state::AppState>(&app)] {
    if (app.isNull() || capture_in_progress(*app)) return;
    waiting = false;
    timer->deleteLater();
    timer->stop();
    if (!app->settings.screenshot.takeover_prompted) open_shot_takeover_prompt(*app);
  };
  QObject::connect(timer, &QTimer::timeout, timer, check);
  QTimer::singleShot(settle_ms, timer, [timer] { timer->start(); });
  QObject::connect(timer, &QObject::destroyed, [] { waiting = false; });
}

}  // namespace vexil_ui::windows::screenshots::takeover
