// The editor on an X server: a drag on the area picker over a patterned window opens "Annotate"
// with the crop on its canvas and leaves the clipboard alone; open-annotate of a package with
// two captures shows its layers and the layer panel; a broken package gives the toast and no
// window. Add capture hides the editor, the picker opens in its append mode and a drag stacks
// the area below; a PNG pasted by Ctrl+V becomes an overlay that flashes. Tab copies the colour
// under the pointer; a size chosen and typed in the Background tab sizes the export; Revert to
// Original undoes a crop. Opening paints the window once, activating it paints nothing, and
// its keys are the editor's; a window hidden before its turn to show stays hidden.
#include "vexil_ui/testing/editor_x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <iterator>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_core/testing/testdata.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/run/url_commands.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/body_layout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/editor/state.h"
#include "vexil_ui/windows/screenshots/takeover/shot_takeover_view.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/x11/hotkeys.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

constexpr uint32_t kTopLeft = 0xd02020, kTopRight = 0x20c040, kBottomLeft = 0x2040e0,
                   kBottomRight = 0xf0e010;

QColor rgb(uint32_t c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
         std::abs(a.blue() - b.blue()) <= 6;
}

// Counts the paints of a whole editor window (each one repaints every widget of it).
class WholeWindowPaints : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    auto* editor = qobject_cast<ShotAnnotateView*>(target);
    if (editor != nullptr && event->type() == QEvent::Paint &&
        static_cast<QPaintEvent*>(event)->rect() == editor->rect())
      ++count;
    return false;
  }
};

class EditorX11 : public testing::EditorX11Test {
 protected:
  static void SetUpTestSuite() {
    // The crop (100, 100)-(500, 400) holds a corner of each quadrant.
    open_scene([](vexil_capture::testing::X11Fixture& fx) {
      fx.quadrants(0, 0, 600, 500, kTopLeft, kTopRight, kBottomLeft, kBottomRight);
    });
  }

  ShotAnnotateView* wait_editor() { return driver_.wait_editor(); }

  // The canvas pixel shown for an image point.
  QColor canvas_at(ShotAnnotateView* editor, Point p) {
    const Point v = canvas::image_to_view(editor->record(), p);
    return editor->canvas()->grab().toImage().pixelColor(int(v.x), int(v.y));
  }
};

TEST_F(EditorX11, AreaDragOpensTheEditorWithTheCrop) {
  QApplication::clipboard()->setText("kept");
  app_->settings.screenshot.takeover_prompted = true;
  app_->settings.screenshot.clean_desktop = false;
  vexil_ui::roads::install_app_watch_target();
  flow::reset_shot_hotkey_debounce();
  auto* task = new run::HotkeyTask(*app_, flow::start_shot_hotkeys(*app_));
  task->start();
  if (app_->hotkeys) app_->hotkeys->set_waker(task->waker());
  // The listener's watch is up: the area chord is grabbed.
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return input_.key_grabbed_elsewhere(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4, XK_4); }));
  input_.move_pointer(50, 50);
  // The area chord.
  input_.key_down(XK_Super_L);
  input_.key_down(XK_Shift_L);
  input_.key_down(XK_4);
  input_.sync();
  QTest::qWait(30);
  input_.key_up(XK_4);
  input_.key_up(XK_Shift_L);
  input_.key_up(XK_Super_L);
  input_.sync();
  ASSERT_TRUE(picker_shown());
  driver_.drag(QPoint(100, 100), QPoint(500, 400));
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->windowTitle().endsWith(QString::fromUtf8(" – Annotate")))
      << editor->windowTitle().toStdString();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->record().image.width, 400u);
  EXPECT_EQ(editor->record().image.height, 300u);
  // The crop's top-left quadrant part, its top-right and its bottom-left.
  EXPECT_TRUE(near(canvas_at(editor, {0.1f, 0.1f}), rgb(kTopLeft)));
  EXPECT_TRUE(near(canvas_at(editor, {0.9f, 0.1f}), rgb(kTopRight)));
  EXPECT_TRUE(near(canvas_at(editor, {0.1f, 0.9f}), rgb(kBottomLeft)));
  // Copy is on (the default): the shot is on the clipboard as on every road.
  ASSERT_TRUE(vexil_ui::testing::wait_for([] {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(QStringLiteral("image/png"));
  }));
  const QImage copied = QImage::fromData(
      QApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG");
  EXPECT_EQ(copied.size(), QSize(400, 300));
  delete task;
}

TEST_F(EditorX11, AddCaptureStacksADraggedAreaBelow) {
  app_->settings.screenshot.takeover_prompted = true;
  app_->settings.screenshot.clean_desktop = false;
  app_->settings.screenshot.auto_save_to_file = true;
  vexil_ui::roads::install_app_watch_target();
  use_append_road();
  open_for_image(*app_, flat_shot(0xC0));
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  // The bar's button, pressed through the X server.
  auto* button = editor->findChild<QWidget*>("shot-annotate-add-capture");
  ASSERT_NE(button, nullptr);
  driver_.click(button->mapToGlobal(button->rect().center()));
  ASSERT_TRUE(picker_shown());
  EXPECT_EQ(app_->shot_picker_mode, state::ShotPickerMode::Append);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(app_->append_target, editor->annotate_seq());
  driver_.drag(QPoint(100, 100), QPoint(500, 400));
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return editor->record().captures.size() == 2 && editor->isVisible(); }));
  const auto& c = editor->record().captures;
  EXPECT_EQ(c[1].width, 400u);
  EXPECT_EQ(c[1].height, 300u);
  EXPECT_FLOAT_EQ(c[1].y, c[0].y + 200 + 16);  // 16 px apart at 1x
  EXPECT_FALSE(app_->append_target);
}

// A fresh user's first capture asks whether to keep the screenshot keys, and the question may
// open a moment before that capture's editor: the editor, shown in front, leaves it over itself.
TEST_F(EditorX11, AQuestionOpenedBeforeTheEditorStaysOverIt) {
  app_->settings.screenshot.takeover_prompted = false;
  takeover::open_shot_takeover_prompt(*app_);
  QPointer<QWidget> question = app_->shot_takeover_window.data();
  ASSERT_TRUE(question);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return x11::window_is_visible(question); }));
  open_for_image(*app_, flat_shot(0xC0));
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  // Bottom to top as the server stacks them, once both have settled.
  const auto question_on_top = [&] {
    return !question.isNull() && x11::window_is_visible(editor) &&
           x11::bottom_to_top({editor, question.data()}).back() == question.data();
  };
  EXPECT_TRUE(vexil_ui::testing::wait_for(question_on_top))
      << "the editor stands over the question";
  QTest::qWait(500);
  EXPECT_TRUE(question_on_top()) << "the question went under the editor";
  if (!question.isNull()) question->close();
}

TEST_F(EditorX11, PastedPictureBecomesAFlashingOverlay) {
  open_for_image(*app_, flat_shot(0x40));
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  std::ifstream in(vexil_core::testing::testdata_dir().string() + "/overlay_images/small.png",
                   std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto* data = new QMimeData;
  data->setData("image/png", QByteArray(png.data(), qsizetype(png.size())));
  QApplication::clipboard()->setMimeData(data);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  input_.key_down(XK_Control_L);
  input_.key_down(XK_v);
  input_.sync();
  QTest::qWait(30);
  input_.key_up(XK_v);
  input_.key_up(XK_Control_L);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().overlays.size() == 1; }));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->overlay_panel()->isVisible(); }));
  EXPECT_TRUE(editor->findChild<QWidget*>("shot-layer-panel")->isVisible());
  EXPECT_NE(editor->findChild<QWidget*>("shot-layer-ov-0"), nullptr);
  auto* flash = editor->overlay_panel()->findChild<QWidget*>("shot-ov-mode-1");
  ASSERT_NE(flash, nullptr);
  QTest::mouseClick(flash, Qt::LeftButton);
  const bool first = editor->record().overlay_play_phase;
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().overlay_play_phase != first; }));
}

TEST_F(EditorX11, PackagesOpenWithTheirLayersOrGiveTheToast) {
  vexil_core::testing::TempDir dir("annotate");
  vexil_app::shot_package::ShotPackageInput input;
  input.width = 64;
  input.height = 48;
  input.background = std::make_shared<const std::vector<uint8_t>>(size_t(64) * 48 * 4, 0x80);
  for (uint32_t i = 0; i < 2; ++i) {
    vexil_app::shot_canvas::ShotCapture capture;
    capture.image = input.background;
    capture.width = 64;
    capture.height = 48;
    capture.id = i + 1;
    capture.y = float(i * 48);
    input.captures.push_back(capture);
  }
  vexil_app::shot_annotate::ShotLayer box;
  box.mode = vexil_app::overlay::OverlayMode::box;
  box.layer = vexil_app::overlay::OverlayLayer::for_mode(box.mode);
  input.layers = {box};
  auto saved = vexil_app::shot_package::save_shot_package(dir / "two.glim", input, true);
  ASSERT_TRUE(saved.ok()) << saved.error().text;

  run::url_commands::handle(*app_, "glimmet://open-annotate?filepath=" + saved.value().string());
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->record().captures.size(), 2u);
  EXPECT_EQ(editor->record().doc.layers().size(), 1u);
  auto* panel = editor->findChild<QWidget*>("shot-layer-panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());

  std::ofstream(dir / "broken.glim") << "not a package";
  const std::size_t before = app_->annotate_windows.size();
  run::url_commands::handle(*app_,
                            "glimmet://open-annotate?filepath=" + (dir / "broken.glim").string());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    auto* toast = qobject_cast<toast::ShotToastView*>(app_->shot_toast_window.data());
    return toast != nullptr && toast->message() ==
                                   "Annotation file not opened: broken.glim is damaged or "
                                   "is not an annotation file Glimmet can read";
  }));
  EXPECT_EQ(app_->annotate_windows.size(), before);
}

TEST_F(EditorX11, DrawsARectangleAndTypesTextThenUndoes) {
  vexil_core::testing::TempDir dir("annotate-draw");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  const auto screen_at = [&](float x, float y) { return driver_.screen_at(editor, x, y); };
  const auto tap = [&](uint32_t keysym) { driver_.tap(keysym); };
  tap(XK_r);
  const QPoint a = screen_at(0.1f, 0.15f), b = screen_at(0.5f, 0.6f);
  driver_.drag(a, b);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().doc.layers().size() == 1; }));
  tap(XK_t);
  driver_.click(screen_at(0.7f, 0.5f));
  const QPoint t = screen_at(0.7f, 0.5f);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().text_edit.has_value(); }));
  input_.key_down(XK_Shift_L);
  tap(XK_H);
  input_.key_up(XK_Shift_L);
  tap(XK_i);
  tap(XK_Return);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().text_edit.has_value(); }));
  const auto& layers = editor->record().doc.layers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[1].layer.content().text, "Hi");

  // The picture on screen: the rectangle's red edge and red text ink over the plain grey.
  const auto red = [](const QColor& c) {
    return c.red() > 180 && c.green() < 120 && c.blue() < 120;
  };
  const auto red_near = [&](QPoint global, int reach) {
    return testing::EditorDriver::shows_near(editor, global, reach, red);
  };
  EXPECT_TRUE(red_near(QPoint(a.x(), (a.y() + b.y()) / 2), 3));
  EXPECT_TRUE(red_near(t + QPoint(8, 6), 10));
  driver_.tap(XK_z, true);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().doc.layers().size() == 1; }));
  EXPECT_FALSE(red_near(t + QPoint(8, 6), 10));
  EXPECT_TRUE(red_near(QPoint(a.x(), (a.y() + b.y()) / 2), 3));
}

TEST_F(EditorX11, ExportsAndSavesAnArrowThatOpensAgain) {
  vexil_core::testing::TempDir dir("annotate-export");
  std::optional<std::filesystem::path> answer;
  choosers::set_chooser([&](const choosers::Request&, choosers::Answer a) { a(answer); });
  ShotAnnotateView* editor = driver_.open_plain(dir.path(), 2880, 1800);
  ASSERT_NE(editor, nullptr);
  const auto tap = [&](uint32_t keysym, bool ctrl = false) { driver_.tap(keysym, ctrl); };
  tap(XK_a);
  driver_.drag(driver_.screen_at(editor, 0.2f, 0.7f), driver_.screen_at(editor, 0.6f, 0.3f));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().doc.layers().size() == 1; }));

  // Ctrl+E: the sheet with the full size readout; Export writes a PNG of that size.
  tap(XK_e, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->export_sheet() != nullptr; }));
  EXPECT_EQ(editor->export_sheet()->readout(), QString("2880 × 1800"));
  QTest::qWait(400);  // drawn on the server
  answer = dir / "out.png";
  QTest::mouseClick(editor->export_sheet()->findChild<QPushButton*>("shot-export-confirm"),
                    Qt::LeftButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().saving; }, 20000));
  QImageReader reader(QString::fromStdString((dir / "out.png").string()));
  EXPECT_EQ(reader.size(), QSize(2880, 1800));

  // Ctrl+S, then the package opened again by URL: the arrow is there and selectable.
  answer = dir / "kept.glim";
  tap(XK_s, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] {
        return editor->record().package_path == dir / "kept.glim" && !editor->record().saving;
      },
      20000));
  run::url_commands::handle(*app_,
                            "glimmet://open-annotate?filepath=" + (dir / "kept.glim").string());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return app_->annotate_windows.size() == 2; }));
  auto* reopened = qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->record().doc.layers().size(), 1u);
  EXPECT_EQ(reopened->record().doc.layers()[0].mode, vexil_app::overlay::OverlayMode::arrow);
  EXPECT_EQ(reopened->record().package_path, dir / "kept.glim");
  choosers::set_chooser(std::nullopt);
}

TEST_F(EditorX11, MarksABandToCutThenDrawsACropInProportion) {
  vexil_core::testing::TempDir dir("annotate-crop");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  const auto screen_at = [&](float x, float y) { return driver_.screen_at(editor, x, y); };

  // An Alt+Shift drag on empty canvas with the select tool marks rows 0.3 to 0.5, tinted red on
  // screen (a plain drag there is a marquee; a window manager may take Alt-drags alone).
  input_.key_down(XK_Shift_L);
  input_.key_down(XK_Alt_L);
  driver_.drag(screen_at(0.5f, 0.3f), screen_at(0.5f, 0.5f));
  input_.key_up(XK_Alt_L);
  input_.key_up(XK_Shift_L);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().slice_band.has_value(); }));
  EXPECT_NEAR(editor->record().slice_band->top, 0.3f, 0.01f);
  EXPECT_NEAR(editor->record().slice_band->bottom, 0.5f, 0.01f);
  QTest::qWait(100);
  const QColor in_band = canvas_at(editor, {0.2f, 0.4f});
  const QColor outside = canvas_at(editor, {0.2f, 0.8f});
  EXPECT_GT(in_band.red() - in_band.green(), 30);
  EXPECT_LT(std::abs(outside.red() - outside.green()), 8);

  // The crop tool starts from the whole picture; Shift on its bottom-right corner keeps the
  // proportion, and what it leaves out is dimmed.
  auto* crop = editor->findChild<QWidget*>("shot-tool-crop");
  ASSERT_NE(crop, nullptr);
  driver_.click(crop->mapToGlobal(crop->rect().center()));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().pending_crop.has_value(); }));
  EXPECT_FALSE(editor->record().slice_band);
  const QPoint corner = screen_at(1, 1), to = screen_at(0.6f, 0.8f);
  input_.key_down(XK_Shift_L);
  input_.sync();
  driver_.drag(corner - QPoint(2, 2), to);
  input_.key_up(XK_Shift_L);
  input_.sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().drag.has_value(); }));
  const Rect r = *editor->record().pending_crop;
  EXPECT_NEAR(r.x, 0, 0.01f);
  EXPECT_NEAR(r.y, 0, 0.01f);
  EXPECT_NEAR(r.width, r.height, 0.01f);  // the whole picture's proportion
  EXPECT_NEAR(r.height, 0.8f, 0.02f);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] {
    return canvas_at(editor, {0.9f, 0.9f}).lightness() < 120;
  }));
  EXPECT_GT(canvas_at(editor, {0.4f, 0.4f}).lightness(), 200);
}

TEST_F(EditorX11, TabCopiesTheColourUnderThePointer) {
  vexil_core::testing::TempDir dir("annotate-readout");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  auto* readout = editor->findChild<QWidget*>("shot-hover-color");
  auto* hint = editor->findChild<QLabel*>("shot-hover-color-hint");
  ASSERT_NE(readout, nullptr);
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(readout->isVisible());

  driver_.move(driver_.screen_at(editor, 0.3f, 0.3f));
  driver_.move(driver_.screen_at(editor, 0.4f, 0.4f));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().picked_color == "#F2F2F2"; }));
  EXPECT_TRUE(readout->isVisible());
  EXPECT_EQ(hint->text(), QString("Tab to copy"));

  QApplication::clipboard()->clear();
  driver_.tap(XK_Tab);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return QApplication::clipboard()->text() == "#F2F2F2"; }));
  EXPECT_EQ(hint->text(), QString("Copied"));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return hint->text() == QString("Tab to copy"); }));

  // Off the canvas the readout goes.
  auto* undo = editor->findChild<QWidget*>("shot-undo");
  ASSERT_NE(undo, nullptr);
  driver_.move(undo->mapToGlobal(undo->rect().center()));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !readout->isVisible(); }));
  EXPECT_FALSE(editor->record().picked_color);
}

TEST_F(EditorX11, OutputSizeFromTheBackgroundTabSizesTheExport) {
  vexil_core::testing::TempDir dir("annotate-out-size");
  choosers::set_chooser(
      [&](const choosers::Request&, choosers::Answer a) { a(dir / "sized.png"); });
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  const auto press = [&](const char* id) {
    QWidget* w = nullptr;
    // The tab builds its rows again after each change; the newest control is looked up.
    if (!QTest::qWaitFor(
            [&] {
              w = editor->findChild<QWidget*>(id);
              return w != nullptr && w->isVisible();
            },
            3000))
      return false;
    // The size rows lie below the panel's fold.
    if (auto* scroll = editor->findChild<QScrollArea*>("shot-props-scroll")) {
      scroll->ensureWidgetVisible(w);
      QTest::qWait(100);
      // The wait may have let the tab build its rows again.
      w = editor->findChild<QWidget*>(id);
      if (w == nullptr) return false;
    }
    driver_.click(w->mapToGlobal(w->rect().center()));
    return true;
  };
  ASSERT_TRUE(press("props-tab-0"));
  ASSERT_TRUE(press("chip-bg-fill-gradient"));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().background.has_value(); }));
  ASSERT_TRUE(press("chip-shot-bg-size-1080"));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return editor->record().output_size == vexil_app::shot_package::OutSize{1920, 1080};
  }));

  // A typed width replaces the preset's; the Export sheet reads the fixed size.
  ASSERT_TRUE(press("shot-out-w"));
  driver_.tap(XK_a, true);
  for (uint32_t key : {XK_8, XK_0, XK_0}) driver_.tap(key);
  driver_.tap(XK_Return);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return editor->record().output_size == vexil_app::shot_package::OutSize{800, 1080};
  }));
  editor->activateWindow();
  driver_.tap(XK_e, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->export_sheet() != nullptr; }));
  EXPECT_EQ(editor->export_sheet()->readout(), QString("800 × 1080"));
  QTest::qWait(300);
  QTest::mouseClick(editor->export_sheet()->findChild<QPushButton*>("shot-export-confirm"),
                    Qt::LeftButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().saving; }, 20000));
  EXPECT_EQ(QImageReader(QString::fromStdString((dir / "sized.png").string())).size(),
            QSize(800, 1080));
  choosers::set_chooser(std::nullopt);
}

TEST_F(EditorX11, RevertToOriginalBringsTheOpenedShotBack) {
  vexil_core::testing::TempDir dir("annotate-revert");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  auto* crop_tool = editor->findChild<QWidget*>("shot-tool-crop");
  ASSERT_NE(crop_tool, nullptr);
  driver_.click(crop_tool->mapToGlobal(crop_tool->rect().center()));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().pending_crop.has_value(); }));
  driver_.drag(driver_.screen_at(editor, 1, 1) - QPoint(2, 2),
               driver_.screen_at(editor, 0.5f, 0.5f));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().drag.has_value(); }));
  const auto press = [&](const char* id) {
    QWidget* w = editor->findChild<QWidget*>(id);
    ASSERT_NE(w, nullptr) << id;
    ASSERT_TRUE(w->isVisible()) << id;
    driver_.click(w->mapToGlobal(w->rect().center()));
  };
  press("shot-crop-confirm");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().image.width < 300; }));

  driver_.click(crop_tool->mapToGlobal(crop_tool->rect().center()));
  press("shot-crop-revert");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().image.width == 400; }));
  EXPECT_EQ(editor->record().image.height, 240u);
  EXPECT_EQ(editor->record().tool, Tool::crop);
  driver_.tap(XK_z, true);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().image.width < 300; }));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor

namespace vexil_ui::windows::screenshots::editor {
namespace {

TEST_F(EditorX11, OpeningPaintsTheWindowOnceAndActivationPaintsNothing) {
  WholeWindowPaints paints;
  qApp->installEventFilter(&paints);
  open_for_image(*app_, flat_shot(0x60));
  ShotAnnotateView* editor = wait_editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    const props::PropsPanel* props = editor->props_panel();
    return editor->isActiveWindow() && props->built_content(props::kTab3d) != nullptr &&
           props->built_content(props::kTabWatermark) != nullptr;
  }));
  // The widgets shown with the window are painted with its first paint, not again right after.
  EXPECT_EQ(paints.count, 1);
  // The editor has the keys, not the first child that takes the focus.
  EXPECT_EQ(QApplication::focusWidget(), editor);

  // Another window takes the activation and gives it back: the editor looks the same either way
  // and draws nothing for its focus.
  QLabel other("other");
  other.setGeometry(10, 10, 120, 40);
  other.show();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return other.windowHandle()->isExposed(); }));
  other.activateWindow();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->isActiveWindow(); }));
  ASSERT_TRUE(driver_.activate(editor));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return QApplication::focusWidget() == editor; }));
  EXPECT_EQ(paints.count, 1);
  qApp->removeEventFilter(&paints);
}

TEST_F(EditorX11, WindowHiddenBeforeItsTurnToShowStaysHidden) {
  // Add capture hides the editor: a window hidden between being built and its turn to show is
  // not shown by that turn.
  ShotAnnotateView* editor = present_annotate_window(*app_, flat_shot(0x30), nullptr, std::nullopt);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isVisible());
  editor->hide();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->picture_composed(); }));
  EXPECT_FALSE(editor->isVisible());
  ASSERT_EQ(editor_windows(*app_).size(), 1u);

  // Without that, the window shows in the next turn.
  ShotAnnotateView* second = present_annotate_window(*app_, flat_shot(0x30), nullptr, std::nullopt);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return second->isVisible(); }));
}

// A tiling manager gives the editor a tile narrower than its minimum. Too narrow for its panels
// beside a useful canvas, the canvas stands on top across the window, the properties under it
// and the layers (once there are some) at the bottom; wider, they stand side by side. Nothing
// overlaps and nothing leaves the window.
TEST_F(EditorX11, ANarrowWindowPutsThePanelsUnderTheCanvas) {
  vexil_core::testing::TempDir dir("annotate-narrow");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  editor->setMinimumSize(0, 0);  // as a tiling manager ignores it
  auto* props = editor->findChild<QWidget*>("shot-props-panel");
  auto* layers = editor->findChild<QWidget*>("shot-layer-panel");
  ASSERT_NE(props, nullptr);
  ASSERT_NE(layers, nullptr);
  const auto box = [&](const QWidget* w) {
    return QRect(w->mapTo(editor, QPoint(0, 0)), w->size());
  };
  struct Case {
    int width;
    bool layers;
    bool column;
  };
  // Side by side a canvas of 320 px needs 596 px beside the properties, 784 px with the layers.
  for (const Case& c : {Case{320, false, true}, Case{640, false, false}, Case{1200, false, false},
                        Case{640, true, true}, Case{320, true, true}, Case{1200, true, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + (c.layers ? " with layers" : ""));
    if (c.layers && editor->record().captures.size() < 2) {
      editor->record().captures.push_back(editor->record().captures.front());
      editor->sync();
    }
    editor->resize(c.width, 900);
    const auto laid_out = [&] {
      const QRect canvas = box(editor->canvas()), side = box(props);
      if (editor->width() != c.width || layers->isVisible() != c.layers) return false;
      return c.column ? canvas.width() == c.width && side.top() >= canvas.bottom()
                      : side.left() >= canvas.right() && side.bottom() > 800;
    };
    ASSERT_TRUE(QTest::qWaitFor(laid_out, 5000));
    const QRect canvas = box(editor->canvas()), side = box(props), list = box(layers);
    std::vector<QRect> parts = {canvas, side};
    if (c.layers) parts.push_back(list);
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(editor->rect().contains(parts[i])) << i;
      for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(parts[i].intersects(parts[j]));
    }
    EXPECT_GE(canvas.width(), std::min(c.width, kCanvasBesidePanels));
    EXPECT_GE(canvas.height(), 300);
    if (c.column) {
      EXPECT_EQ(side.width(), c.width);
      if (c.layers) {
        EXPECT_GE(list.top(), side.bottom());
        EXPECT_EQ(list.width(), c.width);
      }
    } else if (c.layers) {
      EXPECT_LE(list.right(), canvas.left());
    }
  }
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
