#include "vexil_ui/state/dock.h"

#include <QGuiApplication>
#include <QThread>
#include <mutex>
#include <utility>

#include "vexil_core/quit.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

std::mutex g_wake_mu;
std::function<void()> g_wake;

}  // namespace

void set_dock_task_wake(std::function<void()> wake) {
  std::lock_guard lock(g_wake_mu);
  g_wake = std::move(wake);
}

void wake_dock_task() {
  std::lock_guard lock(g_wake_mu);
  if (g_wake) g_wake();
}

void set_dock_icon_hidden(bool hidden) {
  DOCK_ICON_HIDDEN.store(hidden, std::memory_order_release);
}

void install_dock_reveal_hook() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  static bool installed = false;
  if (app == nullptr || installed || QThread::currentThread() != app->thread()) return;
  installed = true;
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState s) {
    on_application_active(s == Qt::ApplicationActive);
  });
}

void on_application_active(bool active) {
  if (vexil_core::QUITTING.load(std::memory_order_acquire)) return;
  const bool picker_activation = has_app_state() && app_state().picker_activation;
  if (!picker_activation) return;
  ACTIVATION_CHANGE.store(active ? ActivationChange::Gained : ActivationChange::Lost);
  wake_dock_task();
}

}  // namespace vexil_ui::state
