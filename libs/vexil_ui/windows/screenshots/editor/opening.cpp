#include "vexil_ui/windows/screenshots/editor/opening.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <deque>
#include <map>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/open.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// A window handed on that no editor took (the open was refused after all) goes after this long.
constexpr int kHandedForMs = 10000;

struct PendingPicture {
  QPointer<QWidget> window;
  bool handed = false;
};

std::map<uint64_t, PendingPicture>& openings() {
  static std::map<uint64_t, PendingPicture> map;
  return map;
}

std::deque<uint64_t>& handed() {
  static std::deque<uint64_t> order;
  return order;
}

QWidget* make_window(state::AppState& app) {
  const theme::ThemePalette& palette = theme::palette_for(app.settings.general.theme);
  const QString text = i18n::manager::t("shot-picture-opening");
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setObjectName("shot-annotate-opening");
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(text);
  window->setStyleSheet(
      QString("#shot-annotate-opening { background: %1; } QLabel { color: %2; font-size: 14px; }"
              " QProgressBar { background: %3; border: none; border-radius: 2px; }"
              " QProgressBar::chunk { background: %4; border-radius: 2px; }")
          .arg(theme::css_color(palette[theme::Role::WindowBackground]),
               theme::css_color(palette[theme::Role::TextSecondary]),
               theme::css_color(palette[theme::Role::FillActive]),
               theme::css_color(palette[theme::Role::Accent])));
  auto* column = new QVBoxLayout(window);
  column->addStretch(1);
  auto* label = new QLabel(text, window);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  // No fraction is known while a picture decodes: the bar runs.
  auto* bar = new QProgressBar(window);
  bar->setObjectName("shot-annotate-opening-bar");
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(240, 4);
  column->addSpacing(12);
  column->addWidget(bar, 0, Qt::AlignHCenter);
  column->addStretch(1);
  const Rect place = editor_window_rect(open_services().screen_area(), app.annotate_windows.size());
  window->setGeometry(int(place.x), int(place.y), int(place.width), int(place.height));
  return window;
}

void close_window(PendingPicture& opening) {
  if (opening.window.isNull()) return;
  opening.window->close();
  opening.window.clear();
}

}  // namespace

uint64_t begin_opening(state::AppState& app) {
  static uint64_t next = 0;
  const uint64_t token = ++next;
  openings()[token];
  QPointer<state::AppState> weak(&app);
  QTimer::singleShot(kOpeningShownAfterMs, qApp, [weak, token] {
    auto it = openings().find(token);
    if (weak.isNull() || it == openings().end() || it->second.handed) return;
    it->second.window = make_window(*weak);
    it->second.window->show();
  });
  return token;
}

void hand_opening_to_next_editor(uint64_t token) {
  auto it = openings().find(token);
  if (it == openings().end()) return;
  if (it->second.window.isNull()) {
    openings().erase(it);
    return;
  }
  it->second.handed = true;
  handed().push_back(token);
  QTimer::singleShot(kHandedForMs, qApp, [token] { end_opening(token); });
}

void end_opening(uint64_t token) {
  auto it = openings().find(token);
  if (it == openings().end()) return;
  close_window(it->second);
  openings().erase(it);
  std::erase(handed(), token);
}

QPointer<QWidget> take_opening_window() {
  while (!handed().empty()) {
    const uint64_t token = handed().front();
    handed().pop_front();
    auto it = openings().find(token);
    if (it == openings().end()) continue;
    QPointer<QWidget> window = it->second.window;
    openings().erase(it);
    if (!window.isNull()) return window;
  }
  return {};
}

void drop_handed_openings() {
  while (!handed().empty()) end_opening(handed().front());
}

}  // namespace vexil_ui::windows::screenshots::editor
