#include "vexil_ui/testing/editor_opening.h"

#include <QApplication>
#include <QWidget>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::testing {

namespace editor = windows::screenshots::editor;

void EditorOpeningTest::SetUp() {
  qt_app();
  editor::open_services().look = [] { return editor::OpeningLook{}; };
  editor::open_services().screen_area = [] { return editor::Rect{0, 0, 1920, 1080}; };
}

void EditorOpeningTest::TearDown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<editor::ShotAnnotateView*>(w) != nullptr) delete w;
  app_->annotate_windows.clear();
  windows::close_shot_toast(*app_);
  editor::open_services() = editor::OpenServices::system();
}

}  // namespace vexil_ui::testing
