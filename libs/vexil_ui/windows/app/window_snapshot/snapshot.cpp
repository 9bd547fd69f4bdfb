#include "vexil_ui/windows/app/window_snapshot/snapshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_core/fs.h"
#include "vexil_ui/keys/key_chord.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/window_snapshot/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::app::window_snapshot {

namespace {

using actions::Action;
using actions::ActionKind;

struct Pick {
  std::vector<QPointer<QWidget>> badges;
  std::vector<QPointer<QWidget>> windows;
  uint64_t generation = 0;
};

Pick& pick() {
  static Pick p;
  return p;
}

// Closes the badges of the pick.
void drop_badges();

bool on_main_thread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The program's top-level windows front to back: the window manager's stacking order when it
// names any of them, else Qt's list.
std::vector<QWidget*> front_to_back() {
  std::vector<QWidget*> qt;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() != Qt::Desktop) qt.push_back(w);
  std::vector<QWidget*> ordered;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    for (const uint64_t client : x11::client_windows_front_to_back()) {
      for (QWidget* w : qt) {
        if (w->testAttribute(Qt::WA_WState_Created) && w->winId() == client) {
          ordered.push_back(w);
          break;
        }
      }
    }
  }
  return ordered.empty() ? qt : ordered;
}

QColor fill_colour(const state::AppState& app) {
  using vexil_app::settings::ThemeMode;
  bool dark = false;
  switch (app.settings.general.theme) {
    case ThemeMode::Dark:
      dark = true;
      break;
    case ThemeMode::Light:
      break;
    case ThemeMode::System:
      dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
      break;
  }
  return dark ? QColor(0x9B, 0x8C, 0xFF) : QColor(0x6C, 0x5C, 0xE7);
}

std::vector<menu::KeyBinding> pick_bindings() {
  std::vector<menu::KeyBinding> map;
  auto bind = [&](const char* text, Action action) {
    if (auto seq = keys::app_key_sequence(text)) map.push_back({*seq, action, false});
  };
  bind("1", {ActionKind::ShotUiPick, 1});
  bind("2", {ActionKind::ShotUiPick, 2});
  bind("3", {ActionKind::ShotUiPick, 3});
  bind("4", {ActionKind::ShotUiPick, 4});
  bind("escape", {ActionKind::ShotUiCancel, 0});
  bind("cmd-alt-shift-k", {ActionKind::ShotUiCancel, 0});
  bind("cmd-q", {ActionKind::QuitApp, 0});
  return map;
}

std::optional<std::vector<uint8_t>> png_of(QWidget* window) {
  QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || image.width() == 0) return std::nullopt;
  std::vector<uint8_t> bgra(size_t(image.width()) * size_t(image.height()) * 4);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(bgra.data() + size_t(y) * size_t(image.width()) * 4, image.constScanLine(y),
                size_t(image.width()) * 4);
  auto png =
      vexil_app::screenshot::encode_image(bgra, uint32_t(image.width()), uint32_t(image.height()),
                                          vexil_app::settings::ShotExportFormat::Png, 0);
  if (!png.ok()) return std::nullopt;
  return std::move(*png);
}

}  // namespace

SnapshotServices SnapshotServices::system() {
  SnapshotServices s;
  s.now = [] { return std::time(nullptr); };
  s.desktop = []() -> std::optional<std::filesystem::path> {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (home.isEmpty()) return std::nullopt;
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty()) desktop = home + QStringLiteral("/Desktop");
    return std::filesystem::path(desktop.toStdString());
  };
  return s;
}

SnapshotServices& snapshot_services() {
  static SnapshotServices services = SnapshotServices::system();
  return services;
}

std::vector<QWidget*> shown_badges() {
  std::vector<QWidget*> out;
  for (const auto& b : pick().badges)
    if (!b.isNull()) out.push_back(b.data());
  return out;
}

std::vector<QPointer<QWidget>> picked_windows() { return pick().windows; }

void show_badges(state::AppState& app) {
  Pick& p = pick();
  if (!p.badges.empty()) {
    end_pick(app);
    return;
  }
  if (!on_main_thread()) {
    shell::dlog::log_line("ui shot: no visible windows");
    return;
  }
  const std::vector<QWidget*> order = front_to_back();
  std::vector<Candidate> candidates;
  for (QWidget* w : order) {
    const QRect frame = w->frameGeometry();
    // By role: a window may show a translated title.
    candidates.push_back({windows::window_role(w).toStdString(), w->isVisible(), w->isMinimized(),
                          double(frame.width()), double(frame.height())});
  }
  const std::vector<size_t> chosen = pick_windows(candidates);
  if (chosen.empty()) {
    shell::dlog::log_line("ui shot: no visible windows");
    return;
  }
  std::vector<QPointer<QWidget>> badges, windows;
  for (size_t n = 0; n < chosen.size(); ++n) {
    QWidget* target = order[chosen[n]];
    windows.emplace_back(target);
    auto* badge = new UiShotBadge(app, uint8_t(n + 1), target);
    badge->show();
    windows::setup_badge_window(badge, badge->target_frame());
    x11::order_front_regardless(badge);
    badges.emplace_back(badge);
  }
  p.badges = std::move(badges);
  p.windows = std::move(windows);
  const uint64_t generation = ++p.generation;
  apply_window_sharing();
  menu::bind_only(app, pick_bindings());
  QTimer::singleShot(snapshot_services().unanswered, qApp,
                     [generation, app = QPointer<state::AppState>(&app)] {
                       if (pick().generation != generation) return;
                       if (app)
                         end_pick(*app);
                       else
                         drop_badges();
                     });
}

void end_pick(state::AppState& app) {
  drop_badges();
  const auto phase = static_cast<uint8_t>(app.phase);
  if (phase >= 1 && phase <= 4) {
    menu::suspend_key_bindings(app);
  } else {
    menu::install_key_bindings(app);
  }
}

namespace {

void drop_badges() {
  Pick& p = pick();
  p.windows.clear();
  ++p.generation;
  auto badges = std::move(p.badges);
  p.badges.clear();
  for (auto& b : badges)
    if (!b.isNull()) {
      b->hide();
      b->deleteLater();
    }
}

}  // namespace

void save_picked_window(state::AppState& app, uint8_t number) {
  Pick& p = pick();
  const size_t index = number == 0 ? 0 : size_t(number - 1);
  if (index >= p.windows.size()) return;
  QPointer<QWidget> window = p.windows[index];
  end_pick(app);
  const auto fail = [number] {
    shell::dlog::warn("ui shot: capture " + std::to_string(number) + " failed");
  };
  const auto folder = snapshot_services().desktop();
  if (!folder || window.isNull()) {
    fail();
    return;
  }
  const std::time_t now = snapshot_services().now();
  std::tm local{};
  localtime_r(&now, &local);
  auto png = png_of(window.data());
  if (!png) {
    fail();
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  const std::string name = snapshot_name(number == 0 ? 1 : number, local);
  // Never over an existing file: the next free "-N" name when one appears meanwhile.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = free_path(*folder, name);
    auto written = vexil_core::fs::write_new_file(path, *png);
    if (written.ok()) {
      shell::dlog::log_line("ui shot: " + path.string());
      return;
    }
    if (written.error() != std::errc::file_exists) break;
  }
  fail();
}

// ---- the badge -----------------------------------------------------------------------------

UiShotBadge::UiShotBadge(state::AppState& app, uint8_t number, QWidget* target)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      app_(app),
      number_(number),
      target_frame_(target->frameGeometry()) {
  setObjectName(QStringLiteral("ui-shot-badge-%1").arg(number));
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::Shot);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(40, 40);
  // Without a compositing manager the translucent corners would show black: cut the circle.
  if (!x11::compositing_manager_running()) setMask(QRegion(rect(), QRegion::Ellipse));
  setCursor(Qt::PointingHandCursor);
  move(int(target_frame_.x() + target_frame_.width()) - 48, int(target_frame_.y()) + 8);
}

void UiShotBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(fill_colour(app_));
  p.drawEllipse(QRectF(1, 1, 38, 38));
  QFont f = font();
  f.setPixelSize(18);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
}

void UiShotBadge::mousePressEvent(QMouseEvent*) {
  shell::defer([app = QPointer<state::AppState>(&app_), n = number_] {
    if (app) save_picked_window(*app, n);
  });
}

void UiShotBadge::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  if (event->key() == Qt::Key_K && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier) &&
      (mods & Qt::ShiftModifier)) {
    shell::defer([app = QPointer<state::AppState>(&app_)] {
      if (app) end_pick(*app);
    });
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    shell::defer([app = QPointer<state::AppState>(&app_)] {
      if (app) end_pick(*app);
    });
    return;
  }
  if (auto n = badge_number(event->text().toStdString())) {
    shell::defer([app = QPointer<state::AppState>(&app_), n = *n] {
      if (app) save_picked_window(*app, n);
    });
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vexil_ui::windows::app::window_snapshot
