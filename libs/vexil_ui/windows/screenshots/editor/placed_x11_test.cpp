// The editor's placed pictures and exports on an X server, driven through XTest: a capture
// stacked with Add capture is moved and scaled by its handles and the export has it there; a name
// typed with a known extension is written in that format; a tilted document crops by an edge,
// exports at the size its Export sheet tells, and with a background and an image overlay writes a
// comparison GIF whose frames have one size.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTest>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/editor_x11.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/editor/state.h"
#include "vexil_ui/windows/shared/choosers.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {
// Its own names: a unity batch may hold the editor's other server tests.
namespace placed_x11_test {

namespace fs = std::filesystem;

constexpr uint32_t kTopLeft = 0xd02020, kTopRight = 0x20c040, kBottomLeft = 0x2040e0,
                   kBottomRight = 0xf0e010;

bool near(const QColor& a, uint32_t rgb) {
  return std::abs(a.red() - int((rgb >> 16) & 0xff)) <= 8 &&
         std::abs(a.green() - int((rgb >> 8) & 0xff)) <= 8 &&
         std::abs(a.blue() - int(rgb & 0xff)) <= 8 && a.alpha() == 255;
}

class PlacedX11 : public testing::EditorX11Test {
 protected:
  static void SetUpTestSuite() {
    open_scene([](vexil_capture::testing::X11Fixture& fx) {
      fx.quadrants(0, 0, 600, 500, kTopLeft, kTopRight, kBottomLeft, kBottomRight);
    });
  }
  void SetUp() override {
    EditorX11Test::SetUp();
    if (HasFatalFailure()) return;
    choosers::set_chooser([this](const choosers::Request&, choosers::Answer a) { a(answer_); });
  }
  void TearDown() override {
    choosers::set_chooser(std::nullopt);
    EditorX11Test::TearDown();
  }

  // Ctrl+E, the format chip `format` (0 PNG, 2 JPEG, 3 GIF), then Export into `path`; the
  // sheet's readout. Waits for the export to end.
  QString export_as(ShotAnnotateView* editor, int format, const fs::path& path) {
    driver_.tap(XK_e, true);
    if (!QTest::qWaitFor([&] { return editor->export_sheet() != nullptr; }, 3000)) return {};
    auto* sheet = editor->export_sheet();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QString("shot-export-format-%1").arg(format)),
                      Qt::LeftButton);
    const QString readout = sheet->readout();
    answer_ = path;
    QTest::mouseClick(sheet->findChild<QPushButton*>("shot-export-confirm"), Qt::LeftButton);
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().saving; }, 30000));
    return readout;
  }

  // Tilts the document with the first look preset, over `background` when given.
  void tilt(ShotAnnotateView* editor,
            std::optional<vexil_app::shot_package::BackgroundStyle> background) {
    AnnotateState& s = editor->record();
    s.background = std::move(background);
    s.shot3d = look::preset_look(1);
    s.preview_dirty = true;
    editor->refresh_picture();
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return s.preview_quad.has_value(); }));
    QTest::qWait(200);  // drawn on the server
  }

  std::optional<fs::path> answer_;
};

TEST_F(PlacedX11, AStackedCaptureMovedAndScaledIsExportedWhereItWasPut) {
  vexil_core::testing::TempDir dir("placed-captures");
  app_->settings.screenshot.takeover_prompted = true;
  app_->settings.screenshot.clean_desktop = false;
  use_append_road();
  open_for_image(*app_, flat_shot(0xC0));
  ShotAnnotateView* editor = driver_.wait_editor();
  ASSERT_NE(editor, nullptr);
  auto* button = editor->findChild<QWidget*>("shot-annotate-add-capture");
  ASSERT_NE(button, nullptr);
  driver_.click(button->mapToGlobal(button->rect().center()));
  ASSERT_TRUE(picker_shown());
  // The second capture: (100, 100)-(500, 400) of the quadrants, 16 px below the first.
  driver_.drag(QPoint(100, 100), QPoint(500, 400));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return editor->record().captures.size() == 2 && editor->isVisible(); }));
  ASSERT_TRUE(driver_.activate(editor));
  QTest::qWait(300);
  const AnnotateState& s = editor->record();
  ASSERT_EQ(s.image.width, 400u);
  ASSERT_EQ(s.image.height, 516u);
  const auto at = [&](float x, float y) {
    return driver_.screen_at(editor, x / float(s.image.width), y / float(s.image.height));
  };

  // Its body dragged 100 px to the right: one undo step, the canvas wider.
  const std::size_t undo_before = s.undo_stack.size();
  driver_.drag(at(200, 366), at(300, 366));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return s.image.width == 500u; }));
  EXPECT_NEAR(s.captures[1].x, 100, 1.5);
  EXPECT_FLOAT_EQ(s.captures[1].y, 216);
  EXPECT_EQ(s.undo_stack.size(), undo_before + 1);
  EXPECT_EQ(s.selected_capture, std::optional<std::size_t>(1));
  QTest::qWait(300);

  // Its bottom-right corner pulled halfway to the top-left one: half its size.
  driver_.drag(at(500, 516), at(300, 366));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return s.image.width == 300u; }));
  EXPECT_NEAR(s.captures[1].scale, 0.5f, 0.02f);
  EXPECT_EQ(s.undo_stack.size(), undo_before + 2);

  export_as(editor, 0, dir / "stacked.png");
  QImage out(QString::fromStdString((dir / "stacked.png").string()));
  ASSERT_FALSE(out.isNull());
  ASSERT_EQ(out.height(), int(s.image.height));
  ASSERT_EQ(out.width(), 300);
  // The moved and halved capture: its top-left quadrant at (100..200, 216..291), its
  // bottom-right one at (200..300, 291..366); nothing left of it below the first capture.
  EXPECT_TRUE(near(out.pixelColor(150, 250), kTopLeft))
      << out.pixelColor(150, 250).name().toStdString();
  EXPECT_TRUE(near(out.pixelColor(260, 340), kBottomRight))
      << out.pixelColor(260, 340).name().toStdString();
  EXPECT_EQ(out.pixelColor(40, 320).alpha(), 0);
  EXPECT_GT(out.pixelColor(150, 100).alpha(), 0);  // the first capture stayed

  // Undo puts it back where Add capture left it.
  driver_.tap(XK_z, true);
  driver_.tap(XK_z, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return s.image.width == 400u; }));
  EXPECT_FLOAT_EQ(s.captures[1].x, 0);
  EXPECT_FLOAT_EQ(s.captures[1].scale, 1);
}

TEST_F(PlacedX11, ATypedExtensionIsTheFormatWrittenAndTheSheetKeepsItsKeys) {
  vexil_core::testing::TempDir dir("typed-export");
  ShotAnnotateView* editor = driver_.open_plain(dir.path(), 320, 200);
  ASSERT_NE(editor, nullptr);
  const Tool tool = editor->record().tool;
  driver_.tap(XK_e, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->export_sheet() != nullptr; }));
  QTest::qWait(300);
  // Letters typed at the open sheet do not reach the editor under it.
  driver_.tap(XK_r);
  driver_.tap(XK_a);
  QTest::qWait(200);
  EXPECT_EQ(editor->record().tool, tool);
  ASSERT_NE(editor->export_sheet(), nullptr);
  driver_.tap(XK_Escape);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->export_sheet() == nullptr; }));

  // JPEG chosen, "name.png" typed: a PNG named so.
  export_as(editor, 2, dir / "name.png");
  ASSERT_TRUE(fs::exists(dir / "name.png"));
  EXPECT_FALSE(fs::exists(dir / "name.jpg"));
  QImageReader reader(QString::fromStdString((dir / "name.png").string()));
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.size(), QSize(320, 200));
}

// A tilted document crops by the handle its frame shows, and exports at the size its sheet tells.
TEST_F(PlacedX11, ATiltedDocumentCropsByAnEdgeAndExportsAtTheSheetsSize) {
  vexil_core::testing::TempDir dir("tilted-crop");
  ShotAnnotateView* editor = driver_.open_plain(dir.path(), 600, 400);
  ASSERT_NE(editor, nullptr);
  tilt(editor, std::nullopt);
  const QString full_readout = export_as(editor, 0, dir / "full.png");
  QImageReader full(QString::fromStdString((dir / "full.png").string()));
  ASSERT_TRUE(full.size().isValid());
  EXPECT_EQ(full_readout.toStdString(),
            QString("%1 × %2").arg(full.size().width()).arg(full.size().height()).toStdString());

  // The crop tool shows the tilted shot flat, its frame on the picture; the right edge's
  // handle pulled in by a third of the frame.
  editor->choose_tool(Tool::crop);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return !editor->record().preview_quad &&
           canvas::crop_rect_in_view(editor->record()).has_value();
  }));
  const Rect frame = *canvas::crop_rect_in_view(editor->record());
  const auto on_screen = [&](float x, float y) {
    return editor->canvas()->mapToGlobal(QPoint(int(std::lround(x)), int(std::lround(y))));
  };
  const float mid = frame.y + frame.height / 2;
  driver_.drag(on_screen(frame.x + frame.width - 1, mid),
               on_screen(frame.x + frame.width * 2 / 3, mid));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    const auto& r = editor->record().pending_crop;
    return r && r->width < 0.9f && !editor->record().drag;
  }));
  const Rect crop = *editor->record().pending_crop;
  EXPECT_GT(crop.width, 0.3f);
  EXPECT_FLOAT_EQ(crop.x, 0.0f);
  EXPECT_FLOAT_EQ(crop.y, 0.0f);
  EXPECT_FLOAT_EQ(crop.height, 1.0f);
  // The frame follows the crop: its right edge where the pointer let go, its left edge where it
  // was.
  const Rect moved = *canvas::crop_rect_in_view(editor->record());
  EXPECT_NEAR(moved.x + moved.width, frame.x + frame.width * 2 / 3, 12.0f);
  EXPECT_NEAR(moved.x, frame.x, 1.0f);
  driver_.tap(XK_Return);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().image.width < 600u; }));
  EXPECT_NEAR(double(editor->record().image.width), 600.0 * crop.width, 2.0);
  QTest::qWait(300);

  const QString cropped_readout = export_as(editor, 0, dir / "cropped.png");
  QImageReader cropped(QString::fromStdString((dir / "cropped.png").string()));
  ASSERT_TRUE(cropped.size().isValid());
  EXPECT_LT(cropped.size().width(), full.size().width());
  EXPECT_EQ(cropped_readout,
            QString("%1 × %2").arg(cropped.size().width()).arg(cropped.size().height()));
}

TEST_F(PlacedX11, ATiltedCompareGifOverABackgroundHasFramesOfOneSize) {
  vexil_core::testing::TempDir dir("tilted-gif");
  ShotAnnotateView* editor = driver_.open_plain(dir.path(), 500, 320);
  ASSERT_NE(editor, nullptr);
  ImageOverlay o;
  o.image = std::make_shared<const std::vector<uint8_t>>(size_t(120) * 80 * 4, 0xFF);
  o.width = 120;
  o.height = 80;
  o.x = 40;
  o.y = 30;
  editor->record().overlays.push_back(o);
  vexil_app::shot_package::BackgroundStyle gradient;
  tilt(editor, gradient);

  const QString readout = export_as(editor, 3, dir / "compare.gif");
  ASSERT_TRUE(fs::exists(dir / "compare.gif"));
  QImageReader reader(QString::fromStdString((dir / "compare.gif").string()));
  EXPECT_EQ(reader.format(), QByteArray("gif"));
  ASSERT_EQ(reader.imageCount(), 2);
  const QImage first = reader.read();
  const QImage second = reader.read();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), second.size());
  EXPECT_EQ(readout, QString("%1 × %2").arg(first.width()).arg(first.height()));
}

}  // namespace placed_x11_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
