#include "vexil_ui/run/tray_task.h"

#include <QMetaObject>
#include <vector>

#include "vexil_core/quit.h"
#include "vexil_ui/actions/handlers.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/menu/menu.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::run {

TrayTask::TrayTask(state::AppState& app, status_item::CodeReceiver codes)
    : QObject(&app), app_(app), codes_(std::move(codes)), target_(std::make_shared<WakeTarget>()) {
  target_->task = this;
}

TrayTask::~TrayTask() {
  std::lock_guard lock(target_->mu);
  target_->task = nullptr;
}

void TrayTask::start() {
  state::dock_requests().set_wake([target = target_] {
    std::lock_guard lock(target->mu);
    if (target->task != nullptr) target->task->wake();
  });
  wake();
}

void TrayTask::wake() {
  if (wake_queued_.exchange(true, std::memory_order_acq_rel)) return;
  QMetaObject::invokeMethod(this, &TrayTask::tick, Qt::QueuedConnection);
}

void TrayTask::tick() {
  wake_queued_.store(false, std::memory_order_release);
  std::vector<status_item::TrayCommand> codes;
  for (auto next = codes_.try_recv(); next.ok(); next = codes_.try_recv())
    codes.push_back(next.value());
  state::DockRequests& requests = state::dock_requests();
  bool reveal = requests.take_reveal();
  if (vexil_core::quitting() || requests.reveals_suppressed()) {
    reveal = false;
  }
  using state::ActivationChange;
  const ActivationChange activation = requests.take_activation();
  if (activation != ActivationChange::None)
    flow::region_playback_app_active(app_, activation == ActivationChange::Gained);
  if (reveal) windows::reveal_from_dock(app_);
  for (status_item::TrayCommand code : codes) perform_tray_code(app_, code);
}

std::vector<status_item::LeadEntry> launcher_entries() {
  std::vector<status_item::LeadEntry> out;
  for (const menu::MenuItem& item : menu::dock_menu_items()) {
    if (item.separator || !item.action) continue;
    if (item.action->kind == actions::ActionKind::NewRecording)
      out.push_back(
          {item.title, QString::fromLatin1(item.action->name()), status_item::TrayCommand::Record});
  }
  return out;
}

void perform_tray_code(state::AppState& app, status_item::TrayCommand code) {
  using flow::ShotHotkey;
  using status_item::TrayCommand;
  switch (code) {
    case TrayCommand::Record:
      actions::perform(app, actions::Action{actions::ActionKind::NewRecording});
      break;
    case TrayCommand::ShowBar:
    case TrayCommand::Home:
      flow::open_record_bar(app);
      break;
    case TrayCommand::Stop:
      actions::stop_recording(app, false);
      break;
    case TrayCommand::Pause:
      flow::toggle_pause(app);
      break;
    case TrayCommand::Settings:
      flow::open_settings(app);
      break;
    case TrayCommand::Permissions:
      flow::open_permissions(app, false);
      break;
    case TrayCommand::ShotArea:
    case TrayCommand::ShotFullscreen:
    case TrayCommand::ShotWindow:
    case TrayCommand::ShotPrevious:
    case TrayCommand::ShotScrolling:
      flow::dispatch_shot_hotkey(
          app, static_cast<ShotHotkey>(static_cast<uint8_t>(code) -
                                       static_cast<uint8_t>(TrayCommand::ShotArea)));
      break;
    case TrayCommand::ShotText:
      actions::perform(app, actions::Action{actions::ActionKind::CaptureText});
      break;
    case TrayCommand::ShotHistory:
      flow::open_shot_history(app);
      break;
    case TrayCommand::RestoreClosed:
      flow::restore_latest_shot(app);
      break;
    case TrayCommand::CheckUpdates:
      flow::open_updater(app, nullptr);
      break;
    case TrayCommand::About:
      flow::open_about(app);
      break;
    case TrayCommand::Quit:
      actions::quit_app();
      break;
    default:
      break;
  }
}

void tray_task(state::AppState& app) {
  status_item::set_lead_entries(launcher_entries);
  auto* task = new TrayTask(app, status_item::install(app));
  task->start();
}

}  // namespace vexil_ui::run
