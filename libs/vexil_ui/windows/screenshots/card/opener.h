// The floating cards after a capture: opening one (its pictures made on the worker pool while
// the card is already on screen), stacking the open ones from the chosen corner, newest in the
// corner, and dismissing one so the others close the gap. Main thread only.
#pragma once

#include <cstdint>

#include "vexil_app/shot_delivery/shot_delivery.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::card {

class ShotOverlayView;

// Opens a card for `shot` in the settings' corner of the display the shot was taken on.
ShotOverlayView* open_shot_overlay(state::AppState& app, vexil_app::shot_delivery::ShotImage shot);
// Drops the handles of closed cards.
void update_shot_overlay(state::AppState& app);
// Gives every open card its offset (newest first) and places it.
void place_shot_overlay(state::AppState& app);
// Closes the card `id` and restacks the others.
void dismiss_shot_overlay(state::AppState& app, uint64_t id);

}  // namespace vexil_ui::windows::screenshots::card
