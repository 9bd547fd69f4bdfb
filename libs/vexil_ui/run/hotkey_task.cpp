#include "vexil_ui/run/hotkey_task.h"

#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_core/quit.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::run {

HotkeyTask::Services HotkeyTask::system() {
  return Services{
      windows::dispatch_shot_hotkey,
      windows::keep_shot_hotkeys_alive,
      [] { return vexil_core::QUITTING.load(std::memory_order_acquire); },
  };
}

HotkeyTask::HotkeyTask(state::AppState& app, windows::HotkeyReceivers receivers, Services services)
    : QObject(&app), app_(app), receivers_(std::move(receivers)), services_(std::move(services)) {}

void HotkeyTask::start() {
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  connect(timer, &QTimer::timeout, this, &HotkeyTask::tick);
  timer->start();
}

void HotkeyTask::tick() {
  ++ticks_;
  std::vector<windows::ShotHotkey> kinds;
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
  if (ticks_ % 10 == 0 && !services_.quitting()) services_.keep_alive(app_);
  for (windows::ShotHotkey kind : kinds) services_.dispatch(app_, kind);
  if (captured && captured->first == app_.shortcut_capture_seq) {
    app_.captured_shortcut = std::move(captured->second);
    app_.notify();
  }
}

void hotkey_task(state::AppState& app) {
  auto* task = new HotkeyTask(app, windows::start_shot_hotkeys(app));
  task->start();
}

}  // namespace vexil_ui::run
