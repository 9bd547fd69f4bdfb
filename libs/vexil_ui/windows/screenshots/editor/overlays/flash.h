// The flash comparison's timer in the editor window: while playback runs, the overlays are shown
// and hidden at the chosen interval. The record's side (the interval, each tick) is overlays.h.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

class FlashTimer : public QObject {
 public:
  // `flashed` runs after each tick that showed or hid the overlays (the picture is composed
  // again and drawn).
  FlashTimer(AnnotateState& state, std::function<void()> flashed, QObject* parent);

  // Runs the ticks of playback `generation`, one per interval, until that playback ends.
  void start(uint64_t generation);

 private:
  AnnotateState& state_;
  std::function<void()> flashed_;
};

}  // namespace vexil_ui::windows::screenshots::editor::overlays
