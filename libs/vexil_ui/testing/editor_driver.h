// Drives an editor window on the X server through XTest, as a user would: opens a plain picture
// by its URL and waits until the window shows its picture and is active, maps image points to
// the screen, drags, clicks and taps keys, and looks for a colour on screen near a point.
#pragma once

#include <QColor>
#include <QPoint>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace vexil_capture::testing {
class XTestInput;
}
namespace vexil_ui::state {
class AppState;
}
namespace vexil_ui::windows::screenshots::editor {
class ShotAnnotateView;
}

namespace vexil_ui::testing {

class EditorDriver {
 public:
  EditorDriver(state::AppState& app, vexil_capture::testing::XTestInput& input)
      : app_(app), input_(input) {}

  // Writes a `width` x `height` picture of one grey into `dir` and opens it in an editor.
  windows::screenshots::editor::ShotAnnotateView* open_plain(const std::filesystem::path& dir,
                                                             uint32_t width = 400,
                                                             uint32_t height = 240);
  // The newest editor once it is exposed with its composed picture; null after 8 s.
  windows::screenshots::editor::ShotAnnotateView* wait_editor();
  // Raises `editor` and waits until it is the active window.
  bool activate(windows::screenshots::editor::ShotAnnotateView* editor);

  // The screen point of image fractions (x, y) in `editor`'s canvas.
  static QPoint screen_at(const windows::screenshots::editor::ShotAnnotateView* editor, float x,
                          float y);
  void move(QPoint at);
  void drag(QPoint from, QPoint to);
  void click(QPoint at);
  void tap(uint32_t keysym, bool ctrl = false);

  // Whether a pixel within `reach` px of the screen point shows a colour `match` accepts, on
  // the window as drawn after a short wait.
  static bool shows_near(windows::screenshots::editor::ShotAnnotateView* editor, QPoint global,
                         int reach, const std::function<bool(const QColor&)>& match);
  // A colour within 8 of `want` in every channel.
  static std::function<bool(const QColor&)> close_to(const QColor& want);

 private:
  state::AppState& app_;
  vexil_capture::testing::XTestInput& input_;
};

}  // namespace vexil_ui::testing
