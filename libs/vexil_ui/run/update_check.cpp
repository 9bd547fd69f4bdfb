#include "vexil_ui/run/update_check.h"

#include <QPointer>
#include <QTimer>
#include <memory>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/updater/updater.h"

namespace vexil_ui::run {

void update_check_task(state::AppState& app, std::chrono::milliseconds delay) {
  QPointer<state::AppState> weak(&app);
  QTimer::singleShot(delay, &app, [weak] {
    if (!weak) return;
    const auto manager = windows::app::updater::make_manager(*weak);
    shell::in_background([weak, manager]() -> std::function<void()> {
      auto result = manager.check();
      if (!result.ok() || !result.value()) return {};
      auto offer = std::make_shared<const vexil_updater::UpdateOffer>(*result.value());
      return [weak, offer] {
        if (weak) flow::open_updater(*weak, offer);
      };
    });
  });
}

}  // namespace vexil_ui::run
