#include "vexil_ui/run/hotkey_task.h"

#include <QTimer>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_core/quit.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::run {

HotkeyTask::Services HotkeyTask::system() {
  return Services{
      flow::dispatch_shot_hotkey,
      flow::keep_shot_hotkeys_alive,
      [] { return vexil_core::quitting(); },
  };
}

HotkeyTask::HotkeyTask(state::AppState& app, flow::HotkeyReceivers receivers, Services services)
    : QObject(&app),
      app_(app),
      receivers_(std::move(receivers)),
      services_(std::move(services)),
      target_(std::make_shared<WakeTarget>()) {
  target_->task = this;
}

HotkeyTask::~HotkeyTask() {
  std::lock_guard lock(target_->mu);
  target_->task = nullptr;
}

std::function<void()> HotkeyTask::waker() {
  return [target = target_] {
    std::lock_guard lock(target->mu);
    if (target->task != nullptr) target->task->wake();
  };
}

void HotkeyTask::start() {
  auto* timer = new QTimer(this);
  timer->setInterval(1000);
  connect(timer, &QTimer::timeout, this, &HotkeyTask::tick);
  timer->start();
}

void HotkeyTask::tick() {
  if (!services_.quitting()) services_.keep_alive(app_);
  drain();
}

void HotkeyTask::wake() {
  if (wake_queued_.exchange(true, std::memory_order_acq_rel)) return;
  QMetaObject::invokeMethod(this, &HotkeyTask::drain, Qt::QueuedConnection);
}

void HotkeyTask::drain() {
  wake_queued_.store(false, std::memory_order_release);
  std::vector<flow::ShotHotkey> kinds;
  for (auto next = receivers_.kinds.try_recv(); next.ok(); next = receivers_.kinds.try_recv()) {
    if (std::find(kinds.begin(), kinds.end(), next.value()) == kinds.end())
      kinds.push_back(next.value());
  }
  // Of the chords recorded in this period only the last counts.
  std::optional<std::pair<uint64_t, std::string>> captured;
  for (auto next = receivers_.captures.try_recv(); next.ok();
       next = receivers_.captures.try_recv()) {
    captured = std::move(next.value());
  }
  for (flow::ShotHotkey kind : kinds) services_.dispatch(app_, kind);
  if (captured && captured->first == app_.shortcut_capture_seq) {
    app_.captured_shortcut = std::move(captured->second);
    app_.notify();
  }
}

void hotkey_task(state::AppState& app) {
  auto* task = new HotkeyTask(app, flow::start_shot_hotkeys(app));
  task->start();
  if (app.hotkeys) app.hotkeys->set_waker(task->waker());
}

}  // namespace vexil_ui::run
