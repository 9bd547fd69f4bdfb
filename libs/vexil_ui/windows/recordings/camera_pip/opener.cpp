#include "vexil_ui/windows/recordings/camera_pip/opener.h"

#include <QGuiApplication>
#include <QScreen>

#include "vexil_app/live/session.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/camera_pip/layout.h"

namespace vexil_ui::windows::recordings::camera_pip {

bool open(state::AppState& app, FrameSource source) {
  if (qobject_cast<CameraPipView*>(app.camera_pip_window.data()) != nullptr) return false;
  app.camera_pip_window.clear();
  if (!app.live && !source) return false;
  if (!source) {
    std::weak_ptr<vexil_app::live::LiveSession> session = app.live;
    source = [session]() -> std::optional<vexil_app::live::CameraPreview> {
      if (auto live = session.lock()) return live->take_preview();
      return std::nullopt;
    };
  }
  std::optional<ScreenRect> primary;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    primary = ScreenRect{g.x(), g.y(), g.width(), g.height()};
  }
  const PipPoint at = pip_origin(app.settings.recording.pip_corner, primary);
  auto* view = new CameraPipView(app, std::move(source));
  view->move(at.x, at.y);
  view->show();
  app.camera_pip_window = view;
  return true;
}

}  // namespace vexil_ui::windows::recordings::camera_pip
