// Privacy Settings: what the desktop offers for recording. One card lists screen recording with
// system audio, keyboard and mouse, microphone and camera, each with its state, what was checked
// and how to fix it, and a "Check Again" button; the states are probed again every second. In
// onboarding (first launch) the footer offers Skip and Get Started, which mark the onboarding
// done and open the bar; otherwise Done closes the window. Widgets are named by element id.
#pragma once

#include <QWidget>
#include <optional>

#include "vexil_capture/permissions.h"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::permissions {

class PermissionsView : public QWidget {
  Q_OBJECT

 public:
  PermissionsView(state::AppState& app, bool onboarding);

  // One pass of the 1 s poll: fresh states, a re-render, the screenshot hotkeys kept alive.
  void poll_now();
  // Skip and an enabled Get Started: onboarding done (saved), the bar opened, the window closed.
  void finish();

 private:
  void render();
  void rebuild_rows(const vexil_capture::permissions::PermissionStatus& status);
  void check_again(vexil_capture::permissions::PermissionKind kind);

  state::AppState& app_;
  bool onboarding_ = false;
  QWidget* card_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QPushButton* start_ = nullptr;
  QLabel* required_ = nullptr;
  QTimer* poll_ = nullptr;
  std::optional<vexil_capture::permissions::PermissionStatus> drawn_;
};

}  // namespace vexil_ui::windows::app::permissions
