// The prompt that offers to take over the system screenshot shortcuts: a title, the body naming
// the three global bindings, a hint while input monitoring is missing, and two buttons. The
// answer is stored, the question is marked as asked and the hotkeys are rebuilt. Main thread.
#pragma once

#include <QWidget>
#include <functional>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::takeover {

// The prompt's width; its height is its content's at this width (a fixed 300 px left a wide
// empty band under the buttons).
inline constexpr int kWidth = 420;

class ShotTakeoverView : public QWidget {
  Q_OBJECT

 public:
  // `hint`: show the input-monitoring warning.
  ShotTakeoverView(state::AppState& app, bool hint);

  // Both buttons: store the answer, mark the prompt as shown, save once, close, and rebuild the
  // hotkeys after the current event.
  void choose(bool take_over);

  // The rebuild after an answer; tests replace it.
  static std::function<void(state::AppState&)>& rebuild_hook();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  state::AppState* app_;
};

// The body with the global bindings of full screen, area and window as the desktop names them.
QString takeover_body(state::AppState& app);
// Whether the hint shows: input monitoring neither granted in the cached state nor now.
bool needs_input_hint(state::AppState& app);

// Fronts the open prompt or opens one (no second window).
void open_shot_takeover_prompt(state::AppState& app);
// An editor shown while the prompt is open (the capture that asked for it opens a moment after
// the prompt): the prompt goes over it, so the new window does not hide the question.
void keep_prompt_over(state::AppState& app, QWidget* editor);

// Whether a capture is under way: a picker, the countdown or the scrolling bar is open. Their
// stills and grabs would freeze a prompt opened now half drawn into the shot.
bool capture_in_progress(const state::AppState& app);
// Opens the prompt once the capture that asked for it is done: after `settle_ms` (the grab of a
// full-screen shot) and then as soon as no capture is in progress. Requests while one waits
// join it.
void open_shot_takeover_prompt_after_capture(state::AppState& app, int settle_ms = 700);

}  // namespace vexil_ui::windows::screenshots::takeover
