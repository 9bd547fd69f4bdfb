#include "vexil_ui/testing/editor_driver.h"

#include <QImage>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::testing {

using windows::screenshots::editor::ShotAnnotateView;

ShotAnnotateView* EditorDriver::open_plain(const std::filesystem::path& dir, uint32_t width,
                                           uint32_t height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xF2);
  auto png = vexil_app::shot_package::encode_png(pixels, width, height);
  if (!png.ok()) return nullptr;
  const auto path = dir / "plain.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.value().data()),
             std::streamsize(png.value().size()));
  run::url_commands::handle(app_, "glimmet://open-annotate?filepath=" + path.string());
  ShotAnnotateView* editor = wait_editor();
  if (editor == nullptr || !activate(editor)) return nullptr;
  return editor;
}

ShotAnnotateView* EditorDriver::wait_editor() {
  if (!QTest::qWaitFor([&] { return !app_.annotate_windows.empty(); }, 8000)) return nullptr;
  auto* editor = qobject_cast<ShotAnnotateView*>(app_.annotate_windows.back().data());
  if (editor == nullptr) return nullptr;
  (void)QTest::qWaitFor(
      [&] {
        return editor->windowHandle() && editor->windowHandle()->isExposed() &&
               editor->picture_composed();
      },
      8000);
  QTest::qWait(100);
  return editor;
}

bool EditorDriver::activate(ShotAnnotateView* editor) {
  editor->activateWindow();
  return QTest::qWaitFor([&] { return editor->isActiveWindow(); }, 3000);
}

QPoint EditorDriver::screen_at(const ShotAnnotateView* editor, float x, float y) {
  const auto v = windows::screenshots::editor::canvas::image_to_view(editor->record(), {x, y});
  return editor->canvas()->mapToGlobal(QPoint(int(v.x), int(v.y)));
}

void EditorDriver::move(QPoint at) {
  input_.move_pointer(at.x(), at.y());
  input_.sync();
  QTest::qWait(30);
}

void EditorDriver::drag(QPoint from, QPoint to) {
  move(from);
  input_.button_down(1);
  input_.sync();
  QTest::qWait(30);
  move((from + to) / 2);
  move(to);
  input_.button_up(1);
  input_.sync();
}

void EditorDriver::click(QPoint at) {
  move(at);
  input_.button(1);
  input_.sync();
  QTest::qWait(60);
}

void EditorDriver::tap(uint32_t keysym, bool ctrl) {
  constexpr uint32_t kControlL = 0xffe3;
  if (ctrl) input_.key_down(kControlL);
  input_.key_down(keysym);
  input_.key_up(keysym);
  if (ctrl) input_.key_up(kControlL);
  input_.sync();
  QTest::qWait(60);
}

bool EditorDriver::shows_near(ShotAnnotateView* editor, QPoint global, int reach,
                              const std::function<bool(const QColor&)>& match) {
  QTest::qWait(300);
  const QImage shot = editor->grab().toImage();
  const QPoint local = editor->mapFromGlobal(global);
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (match(shot.pixelColor(local + QPoint(dx, dy)))) return true;
  return false;
}

std::function<bool(const QColor&)> EditorDriver::close_to(const QColor& want) {
  return [want](const QColor& c) {
    return std::abs(c.red() - want.red()) <= 8 && std::abs(c.green() - want.green()) <= 8 &&
           std::abs(c.blue() - want.blue()) <= 8;
  };
}

}  // namespace vexil_ui::testing
