// The screenshot pickers as the capture flow sees them: one base for the pickers' windows (their
// kind and capture-options menu), closing them all, handing a picker action to the one whose menu
// is open, and hiding our own windows before a shot. The picker views derive from
// `PickerWindow`; the monitors and the scroll order are slots their code fills.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "vexil_ui/windows/shared/pickers/dwell_kind.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows {

class PickerWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Kind : uint8_t { Area, Window, RegionPlayMini };

  explicit PickerWindow(Kind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) {}
  Kind kind() const { return kind_; }

  // The capture-options (dwell) menu: showing, and the submenu open in it.
  bool dwell_menu_open = false;
  std::optional<uint8_t> dwell_submenu;

  // Carries out a dwell action (the codes of the dwell menu).
  virtual void apply_dwell(dwell_kinds::DwellKind action) { (void)action; }

 private:
  Kind kind_;
};

// Closes every picker window (found among the top-level widgets), empties the lists and resets
// the flags, also with none open; the capture bar that left with the panels comes back.
void close_shot_pickers(state::AppState& app);
// The capture bar lies under the area picker's panels while they show; with them off the screen
// (a save panel, the mini window) it would stand alone, so it leaves with them. It comes back
// with them, or with whatever closes the pickers.
void hide_bar_with_panels(state::AppState& app);
void show_bar_hidden_with_panels();
// The action goes to the first picker whose menu is showing (area pickers first); inside a
// submenu only the submenu's actions are applied. True when a picker took part.
bool broadcast_picker_action(state::AppState& app, dwell_kinds::DwellKind action);
// Our ordinary windows leave the screen before a shot, unless the user lets them in; the
// settings window, panels and the tray icon stay. The windows it hides are remembered for
// `show_home_after_shot`.
void hide_home_for_shot(state::AppState& app);
// Shows again the windows `hide_home_for_shot` took off the screen and that are still open.
void show_home_after_shot();
// A capture taking its still keeps the hidden windows off the screen: held from the start of
// the capture job to its end. Closing the pickers shows them again (on the next turn of the
// event loop) only when no capture holds them and no picker or scrolling bar is up.
void hold_home_hidden();
void release_home_hidden();

}  // namespace vexil_ui::windows
