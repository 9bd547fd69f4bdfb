#include "vexil_ui/windows/shared/exclusion.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "vexil_capture/own_windows.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/x11/desktop.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

constexpr char kSharingProperty[] = "vexil_sharing";
// The sharing the application context installed; atomic: a capture's own thread reads the flags.
std::atomic<const state::CaptureSharing*> g_sharing{nullptr};
constexpr char kRoleProperty[] = "vexil_window_role";
// Untitled panels below this size in either direction are bars' helpers.
constexpr double kSmallPanel = 400;

using vexil_capture::own_windows::Kind;

std::optional<Kind> kind_of(const QString& role) {
  return vexil_capture::own_windows::kind_of_role(role.toStdString());
}

bool on_main_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Set on a window a guard took off the screen, until the guard maps it again.
constexpr char kHiddenForStill[] = "vexil_hidden_for_still";

int g_holds = 0;
std::vector<QPointer<QWidget>> g_held_back;  // opened while a still was being taken

// Notes every top-level window of ours that Qt takes off the screen (a picker closed a moment
// before a fresh capture): the grab then waits until what lay under it is drawn again, so no
// capture has to wait a fixed time for a window that just closed.
class LeavingWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
      const auto* w = static_cast<const QWidget*>(watched);
      if (w->isWindow() && !is_tray_icon_window(w)) x11::note_left_screen(w);
    }
    return false;
  }
};

// A normal window a tiling manager lays out in a tile: as the manager tells, else by its kind
// (a normal window of a fixed size floats). A floating one gives no room back when it goes.
bool holds_a_tile(const QWidget* w) {
  if (w->windowType() != Qt::Window || w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
    return false;
  if (w->testAttribute(Qt::WA_WState_Created))
    if (const std::optional<bool> floats = x11::manager_floats(uint64_t(w->winId())))
      return !*floats;
  return w->minimumSize() != w->maximumSize();
}

void watch_windows_leaving() {
  static QPointer<LeavingWatch> watch;
  if (!watch.isNull() || !x11::native_access()) return;
  watch = new LeavingWatch(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
}

}  // namespace

bool is_capture_ui_title(const QString& title) {
  const auto kind = kind_of(title);
  return kind && vexil_capture::own_windows::is_capture_interface(*kind);
}

CaptureExclusion capture_exclusion(state::RecordPhase phase,
                                   vexil_app::settings::RecordSource last_source,
                                   std::optional<uint64_t> last_window, int64_t bar_window,
                                   bool hide_vexil) {
  using state::RecordPhase;
  // Countdown to Saving.
  const bool active = phase != RecordPhase::Idle &&
                      static_cast<uint8_t>(phase) <= static_cast<uint8_t>(RecordPhase::Saving);
  const bool own_bar_recorded = last_source == vexil_app::settings::RecordSource::Window &&
                                last_window.has_value() && bar_window >= 1 &&
                                *last_window == static_cast<uint64_t>(bar_window);
  return {active, active && (own_bar_recorded || !hide_vexil)};
}

void sync_capture_exclusion(state::AppState& s) {
  const CaptureExclusion e = capture_exclusion(
      s.phase, s.settings.last_source, s.settings.last_window,
      s.sharing.bar_window.load(std::memory_order_acquire), s.settings.recording.hide_vexil);
  s.sharing.recording_active.store(e.recording_active, std::memory_order_release);
  s.sharing.bar_shareable.store(e.bar_shareable, std::memory_order_release);
  apply_window_sharing();
}

void install_sharing(const state::CaptureSharing* sharing) {
  g_sharing.store(sharing, std::memory_order_release);
}

SharingFlags current_sharing_flags() {
  const state::CaptureSharing* sharing = g_sharing.load(std::memory_order_acquire);
  return sharing != nullptr ? sharing_flags(*sharing) : SharingFlags{};
}

SharingFlags sharing_flags(const state::CaptureSharing& s) {
  SharingFlags f;
  f.recording_active = s.recording_active.load(std::memory_order_acquire);
  f.bar_shareable = s.bar_shareable.load(std::memory_order_acquire);
  f.include_own_windows = s.include_own_windows.load(std::memory_order_acquire);
  f.bar_window_number = s.bar_window.load(std::memory_order_acquire);
  return f;
}

void note_bar_window(state::CaptureSharing& sharing, int64_t window) {
  sharing.bar_window.store(window, std::memory_order_release);
}

bool is_settings_title(const QString& title) {
  const std::vector<QString> titles = i18n::manager::t_every_language("common-settings");
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

SharingType sharing_for(const QString& name, QSizeF size, int64_t window_id,
                        const SharingFlags& flags) {
  const auto shown_if = [](bool flag) { return flag ? SharingType::ReadOnly : SharingType::None; };
  // Roles, not titles: the bars' titles may be in the user's language.
  const QString t = name.trimmed();
  if (is_settings_title(t)) return SharingType::ReadOnly;
  // "Capture Glimmet" off: no other window of ours is in a still.
  if (!flags.include_own_windows && !flags.recording_active && !flags.bar_shareable)
    return SharingType::None;
  if (flags.bar_window_number >= 1 && flags.bar_window_number == window_id)
    return shown_if(flags.bar_shareable);
  const auto kind = kind_of(t);
  if (kind == Kind::RecordBar || kind == Kind::AreaGuide ||
      t == QLatin1String(vexil_capture::own_windows::kSpeakerNotesRole))
    return shown_if(flags.bar_shareable);
  if (t.isEmpty() && (size.width() < kSmallPanel || size.height() < kSmallPanel))
    return shown_if(flags.bar_shareable);
  if (!is_capture_ui_title(t)) return SharingType::ReadOnly;
  if (kind == Kind::ShotOcr) return shown_if(flags.recording_active || flags.include_own_windows);
  return shown_if(flags.recording_active);
}

void set_window_role(QWidget* window, const char* role) {
  if (window == nullptr) return;
  window->setProperty(kRoleProperty, QString::fromLatin1(role));
  // On the server too (WM_WINDOW_ROLE): the capture code finds our windows by it.
  window->setWindowRole(QString::fromLatin1(role));
  // Kept where Qt's X11 plugin reads it when it makes a new X window for the same widget (a
  // change of flags asks for one).
  if (QWindow* handle = window->windowHandle())
    handle->setProperty("_q_xcb_wm_window_role", QByteArray(role));
}

namespace {

void mark_own(QWidget* window, const std::string& role) {
  if (window == nullptr) return;
  set_window_role(window, role.c_str());
  if (window->windowTitle().isEmpty())
    window->setWindowTitle(QString::fromLatin1(vexil_capture::own_windows::kPlainTitle));
}

}  // namespace

void set_window_kind(QWidget* window, Kind kind) {
  mark_own(window, std::string(vexil_capture::own_windows::role(kind)));
}

void set_picker_panel_window(QWidget* window, uint32_t display) {
  mark_own(window, vexil_capture::own_windows::picker_panel_role(display));
}

QString window_role(const QWidget* window) {
  if (window == nullptr) return {};
  const QVariant role = window->property(kRoleProperty);
  return role.isValid() ? role.toString() : window->windowTitle();
}

SharingType window_sharing(const QWidget* window) {
  if (window == nullptr) return SharingType::ReadOnly;
  const QVariant v = window->property(kSharingProperty);
  return v.isValid() && v.toInt() == 0 ? SharingType::None : SharingType::ReadOnly;
}

void set_window_sharing(QWidget* window, SharingType type) {
  if (window == nullptr) return;
  window->setProperty(kSharingProperty, static_cast<int>(type));
}

bool is_tray_icon_window(const QWidget* w) {
  return w != nullptr && w->inherits("QSystemTrayIconSys");
}

void apply_window_sharing() {
  if (!on_main_thread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return;
  watch_windows_leaving();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (is_tray_icon_window(w)) {
      set_window_sharing(w, SharingType::ReadOnly);
      continue;
    }
    // The flags are read afresh for every window.
    const int64_t id =
        w->testAttribute(Qt::WA_WState_Created) ? static_cast<int64_t>(w->winId()) : 0;
    set_window_sharing(w, sharing_for(window_role(w), QSizeF(w->frameGeometry().size()), id,
                                      current_sharing_flags()));
  }
}

struct StillExclusion::State {
  std::vector<QPointer<QWidget>> hidden;
  std::vector<uint64_t> held;     // their X ids, let back even when a window is gone
  std::vector<uint64_t> left_on;  // windows left on the screen, painted out of the still
  // The window manager's stacking from the lowest hidden window up when the guard took hold:
  // a manager stacks a window mapped again like a new one, over the windows (other programs'
  // too) that were above it, so all of them are put back in this order.
  std::vector<uint64_t> stack;
  bool holding = false;
};

StillExclusion::StillExclusion() : state_(std::make_unique<State>()) {}
StillExclusion::~StillExclusion() { release(); }
StillExclusion::StillExclusion(StillExclusion&&) noexcept = default;
StillExclusion& StillExclusion::operator=(StillExclusion&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

int StillExclusion::hidden_count() const {
  return state_ ? static_cast<int>(state_->hidden.size() + state_->left_on.size()) : 0;
}

void StillExclusion::release() {
  if (!state_ || !state_->holding) return;
  state_->holding = false;
  // A guard can end after the application did (a capture job dropped at exit): its windows are
  // gone with it, and nothing may be shown again.
  const bool app_alive =
      on_main_thread() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  for (const QPointer<QWidget>& w : state_->hidden)
    if (!w.isNull()) w->setProperty(kHiddenForStill, QVariant());
  // No grab touches them from now on (one taking a window off has finished with the server).
  for (uint64_t id : state_->held) x11::end_hide_for_still(id);
  state_->held.clear();
  x11::end_leave_on_screen(state_->left_on);
  state_->left_on.clear();
  if (app_alive && x11::native_access()) {
    std::vector<QWidget*> back;
    for (const QPointer<QWidget>& w : state_->hidden)
      if (!w.isNull()) back.push_back(w);
    // Windows drawn off the screen keep their place unless something restacked them meanwhile
    // (one round trip to know); unmapped ones come back over the others and are always put back.
    const bool moved = x11::stacking_from(back) != state_->stack;
    x11::map_windows(back);
    if (moved) x11::restack_as(state_->stack);
    x11::flush_requests();
    // Requests on one connection are served in order: the windows are viewable again by the time
    // their grabs are asked for.
    // A question of ours that waits keeps the keys: the panel takes its grab when it resumes.
    for (const QPointer<QWidget>& w : state_->hidden) {
      if (widgets::question_waits()) break;
      if (w.isNull() || !w->isVisible() || !w->property(kHoldsKeyboardGrab).toBool()) continue;
      if (QWindow* handle = w->windowHandle();
          handle == nullptr || !handle->setKeyboardGrabEnabled(true))
        shell::dlog::warn("still exclusion: keyboard grab not taken back");
    }
  }
  state_->hidden.clear();
  state_->stack.clear();
  if (--g_holds > 0) return;
  std::vector<QPointer<QWidget>> waiting;
  waiting.swap(g_held_back);
  if (!app_alive) return;
  for (const QPointer<QWidget>& w : waiting)
    if (!w.isNull()) w->show();
  // Mapped last, they would stand over a chooser or a question asked meanwhile.
  if (!waiting.empty()) widgets::keep_questions_in_front(nullptr);
}

namespace {

// Where the still can paint our pins out of its picture they stay on the screen, taken out of
// `excluded`: taking a hundred off and back costs the server a window at a time, and a run of
// frames needs them out of the pointer's way. Answers the ids of those left on.
std::vector<uint64_t> leave_pins_on_screen(std::vector<QWidget*>& excluded, OffScreenFor purpose) {
  if (purpose != OffScreenFor::Still) return {};
  std::vector<QWidget*> pins;
  for (QWidget* w : excluded)
    if (vexil_capture::own_windows::kind_of_role(window_role(w).toStdString()) ==
        vexil_capture::own_windows::Kind::ShotPin)
      pins.push_back(w);
  if (pins.empty() || !x11::stills_paint_windows_out()) return {};
  const std::vector<uint64_t> held = x11::leave_on_screen_for_still(pins);
  std::vector<uint64_t> left_on;
  for (size_t i = 0; i < pins.size(); ++i) {
    if (held[i] == 0) continue;  // not on the screen yet: taken off with the others
    left_on.push_back(held[i]);
    std::erase(excluded, pins[i]);
  }
  return left_on;
}

}  // namespace

StillExclusion hide_excluded_for_still() { return hide_excluded_over(std::nullopt, {}); }

StillExclusion hide_excluded_over(const std::optional<QRect>& area,
                                  const std::function<bool(const QWidget*)>& stays,
                                  OffScreenFor purpose) {
  StillExclusion guard;
  if (!x11::native_access()) return guard;
  apply_window_sharing();
  guard.state_->holding = true;
  ++g_holds;
  std::vector<QWidget*> excluded;
  const bool tiling = x11::window_manager_tiles();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !w->testAttribute(Qt::WA_WState_Created)) continue;
    if (w->property(kHiddenForStill).toBool()) continue;  // off the screen for an outer guard
    if (is_tray_icon_window(w)) continue;
    if (window_sharing(w) != SharingType::None) continue;
    if (area && !w->frameGeometry().intersects(*area)) continue;
    if (stays && stays(w)) continue;
    if (tiling && holds_a_tile(w)) continue;
    excluded.push_back(w);
  }
  guard.state_->left_on = leave_pins_on_screen(excluded, purpose);
  // Bottom to top, as they come back.
  excluded = x11::bottom_to_top(std::move(excluded));
  guard.state_->stack = x11::stacking_from(excluded);
  // A window shown a moment ago, or mapped again by the release of the last still, may wait for
  // the window manager to map it: it is left to the grab, which takes it off once the manager has
  // mapped it and waits, on its own thread, for the managers' frames to leave the screen.
  const std::vector<uint64_t> held =
      x11::hide_for_still(excluded, /*withdraw=*/purpose == OffScreenFor::Run);
  for (size_t i = 0; i < excluded.size(); ++i) {
    if (held[i] == 0) continue;
    excluded[i]->setProperty(kHiddenForStill, true);
    guard.state_->hidden.emplace_back(excluded[i]);
    guard.state_->held.push_back(held[i]);
  }
  x11::sync_with_server();
  return guard;
}

bool keeps_its_tile(const QWidget* window) {
  return window != nullptr && holds_a_tile(window) && x11::window_manager_tiles();
}

bool still_exclusion_active() { return g_holds > 0; }

void show_unless_held(QWidget* window) {
  if (window == nullptr) return;
  if (g_holds > 0 && on_main_thread() &&
      sharing_for(window_role(window), QSizeF(window->size()), 0, current_sharing_flags()) ==
          SharingType::None) {
    g_held_back.emplace_back(window);
    return;
  }
  window->show();
}

}  // namespace vexil_ui::windows
