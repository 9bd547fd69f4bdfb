// Server tests of editor windows driven through XTest: the Qt application on the X server, the
// suite's own fixture windows under the editors, the program's capture flow and area picker for
// each test, and every editor, picker and the Add capture road it set gone with the test. The
// suite's fixture windows are destroyed with the suite, so the suites after it find the screen
// as it was.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_driver.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace vexil_ui::flow {
class CaptureFlow;
}

namespace vexil_ui::testing {

class EditorX11Test : public ::testing::Test {
 protected:
  using Scene = std::function<void(vexil_capture::testing::X11Fixture&)>;

  // Opens the Qt application and the suite's fixture windows, drawn by `scene`: called from
  // the suite's SetUpTestSuite.
  static void open_scene(const Scene& scene);
  static void TearDownTestSuite();

  void SetUp() override;
  void TearDown() override;

  // A 300 x 200 shot of one grey, as a capture hands it to the editor.
  static windows::FinishedShot flat_shot(uint8_t grey);
  // Add capture runs the program's own append road (until the test ends).
  static void use_append_road();
  // Whether the first area picker is on the screen within five seconds.
  bool picker_shown();
  // Whether no area picker is visible within five seconds.
  bool pickers_gone();

  ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  EditorDriver driver_{*app_, input_};

 private:
  static inline std::unique_ptr<vexil_capture::testing::X11Fixture> fixture_;
  std::unique_ptr<flow::CaptureFlow> previous_flow_;
  windows::screenshots::editor::captures::AppendStarter previous_starter_;
};

}  // namespace vexil_ui::testing
