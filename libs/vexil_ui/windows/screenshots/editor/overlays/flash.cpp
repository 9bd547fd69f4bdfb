// The flash comparison's timer in the editor window.
#include "vexil_ui/windows/screenshots/editor/overlays/flash.h"

#include <QPointer>
#include <QTimer>

#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

FlashTimer::FlashTimer(AnnotateState& state, std::function<void()> flashed, QObject* parent)
    : QObject(parent), state_(state), flashed_(std::move(flashed)) {}

void FlashTimer::start(uint64_t generation) {
  QPointer<FlashTimer> self(this);
  QTimer::singleShot(int(flash_interval(state_)), this, [self, generation] {
    if (self.isNull() || !flash_tick(self->state_, generation)) return;
    self->flashed_();
    self->start(generation);
  });
}

}  // namespace vexil_ui::windows::screenshots::editor::overlays
