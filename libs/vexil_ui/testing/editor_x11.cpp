#include "vexil_ui/testing/editor_x11.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/append.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::testing {

using windows::screenshots::editor::ShotAnnotateView;
namespace captures = windows::screenshots::editor::captures;

void EditorX11Test::open_scene(const Scene& scene) {
  x11_qt_app();
  fixture_ = vexil_capture::testing::X11Fixture::open();
  ASSERT_NE(fixture_, nullptr);
  scene(*fixture_);
  fixture_->sync();
}

void EditorX11Test::TearDownTestSuite() { fixture_.reset(); }

void EditorX11Test::SetUp() {
  ASSERT_NE(fixture_, nullptr) << "no X server";
  previous_flow_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  previous_starter_ = captures::append_starter();
  windows::screenshots::area_picker::install();
  ASSERT_TRUE(input_.ok());
}

void EditorX11Test::TearDown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<ShotAnnotateView*>(w) != nullptr) delete w;
  app_->annotate_windows.clear();
  windows::screenshots::area_picker::close_area_pickers(*app_);
  EXPECT_TRUE(pickers_gone());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  captures::append_starter() = previous_starter_;
  flow::install_capture_flow(std::move(previous_flow_));
}

windows::FinishedShot EditorX11Test::flat_shot(uint8_t grey) {
  windows::FinishedShot shot;
  shot.width = 300;
  shot.height = 200;
  shot.rect = {0, 0, 300, 200};
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(300) * 200 * 4, grey);
  return shot;
}

void EditorX11Test::use_append_road() {
  captures::append_starter() = [](state::AppState& app, uint64_t seq) {
    roads::start_annotate_append(app, seq);
  };
}

bool EditorX11Test::picker_shown() {
  return QTest::qWaitFor(
      [&] {
        const auto& pickers = app_->shot_area_pickers;
        return !pickers.empty() && !pickers[0].isNull() && pickers[0]->windowHandle() &&
               pickers[0]->windowHandle()->isExposed();
      },
      5000);
}

bool EditorX11Test::pickers_gone() {
  return QTest::qWaitFor(
      [&] {
        for (const auto& p : app_->shot_area_pickers)
          if (!p.isNull() && p->isVisible()) return false;
        return true;
      },
      5000);
}

}  // namespace vexil_ui::testing
