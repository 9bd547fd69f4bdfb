#include "vexil_ui/state/dock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <mutex>
#include <utility>

#include "vexil_core/quit.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

DockRequests& dock_requests() {
  static DockRequests requests;
  return requests;
}

void DockRequests::request_reveal() {
  reveal_.store(true, std::memory_order_release);
  wake();
}

bool DockRequests::take_reveal() { return reveal_.exchange(false, std::memory_order_acq_rel); }

void DockRequests::set_reveals_suppressed(bool suppressed) {
  suppressed_.store(suppressed, std::memory_order_release);
}

bool DockRequests::reveals_suppressed() const {
  return suppressed_.load(std::memory_order_acquire);
}

void DockRequests::record_activation(bool active) {
  activation_.store(active ? ActivationChange::Gained : ActivationChange::Lost,
                    std::memory_order_release);
  wake();
}

ActivationChange DockRequests::take_activation() {
  return activation_.exchange(ActivationChange::None, std::memory_order_acq_rel);
}

void DockRequests::set_wake(std::function<void()> wake) {
  std::lock_guard lock(wake_mu_);
  wake_ = std::move(wake);
}

void DockRequests::wake() {
  std::lock_guard lock(wake_mu_);
  if (wake_) wake_();
}

void install_dock_reveal_hook(AppState& app) {
  auto* qt = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  static QPointer<AppState> installed;
  if (qt == nullptr || installed == &app || QThread::currentThread() != qt->thread()) return;
  installed = &app;
  // Goes with the state: its flags are what the hook reads.
  QObject::connect(
      qt, &QGuiApplication::applicationStateChanged, &app,
      [&app](Qt::ApplicationState s) { on_application_active(app, s == Qt::ApplicationActive); });
}

void on_application_active(const AppState& app, bool active) {
  if (vexil_core::quitting()) return;
  if (!app.picker_activation) return;
  dock_requests().record_activation(active);
}

}  // namespace vexil_ui::state
