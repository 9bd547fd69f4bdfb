// The editor's keys in a running window, in the states that used to swallow them: the file
// commands and Quit while a text layer, a step label or a crop side is typed, the zoom keys, Alt
// with a tool letter, Space let go in the middle of a pan, modifiers redrawing at once, and Escape
// or Return in a box of the properties staying there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/crop/bar.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {
namespace keys_view_test {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot plain() {
  Shot s;
  s.width = 320;
  s.height = 200;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(320) * 200 * 4, 200);
  return s;
}

class EditorKeysView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    view_ = new ShotAnnotateView(&*app_, new_state(plain(), {}, OpeningLook{}, false));
    view_->resize(1200, 700);
    view_->show();
    view_->activateWindow();
    (void)QTest::qWaitForWindowExposed(view_);
    view_->setFocus();
  }
  void TearDown() override { delete view_.data(); }

  AnnotateState& record() { return view_->record(); }
  QPointF at(Point p) {
    const Point v = canvas::image_to_view(record(), p);
    return QPointF(v.x, v.y);
  }
  void send_mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons held) {
    auto* c = view_->canvas();
    QMouseEvent e(type, pos, c->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
  }
  // Starts typing a new text layer with the text tool.
  void type_text(const char* text) {
    QTest::keyClick(view_, Qt::Key_T);
    ASSERT_EQ(record().tool, Tool::text);
    send_mouse(QEvent::MouseButtonPress, at({0.4f, 0.4f}), Qt::LeftButton);
    send_mouse(QEvent::MouseButtonRelease, at({0.4f, 0.4f}), Qt::NoButton);
    ASSERT_TRUE(record().text_edit);
    QTest::keyClicks(view_, text);
  }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
};

TEST_F(EditorKeysView, FileCommandsRunWhileATextLayerIsTyped) {
  type_text("hi");
  // A plain letter is typed, not a tool.
  EXPECT_EQ(record().tool, Tool::text);
  QTest::keyClick(view_, Qt::Key_E, Qt::ControlModifier);
  EXPECT_NE(view_->export_sheet(), nullptr);
  EXPECT_FALSE(record().text_edit) << "the typing ended first";
  ASSERT_EQ(record().doc.layers().size(), 1u);
  EXPECT_EQ(record().doc.layers()[0].layer.content().text, "hi");
}

TEST_F(EditorKeysView, CtrlWClosesTheEditorWhileTyping) {
  type_text("x");
  QTest::keyClick(view_, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(view_->isVisible());
}

// The application's keys (Quit, and here Ctrl+J standing for them: the program's own Quit may be
// bound in this process) work while a text layer is typed; its other shortcuts do not take the
// chords the edit uses.
TEST_F(EditorKeysView, QuitRunsWhileTypingAndTheEditKeepsItsChords) {
  struct Shortcut {
    QKeySequence keys;
    int runs = 0;
  };
  Shortcut shortcuts[] = {{QKeySequence(Qt::CTRL | Qt::Key_J)},
                          {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                          {QKeySequence(Qt::CTRL | Qt::Key_A)}};
  for (Shortcut& s : shortcuts) {
    auto* action = new QAction(view_);
    action->setShortcut(s.keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    view_->addAction(action);
    QObject::connect(action, &QAction::triggered, [&s] { ++s.runs; });
  }
  type_text("hi");
  QTest::keyClick(view_, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(shortcuts[0].runs, 1) << "the application's key";
  QTest::keyClick(view_, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view_, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(shortcuts[1].runs, 0) << "the edit's Ctrl+Z";
  EXPECT_EQ(shortcuts[2].runs, 0) << "the edit's Ctrl+A";
  ASSERT_TRUE(record().text_edit);
  EXPECT_EQ(record().text_edit->buffer, "hi");
}

TEST_F(EditorKeysView, ZoomKeys) {
  struct Case {
    Qt::Key key;
    float zoom;  // 0: the shot at its own size
  };
  // The 320 x 200 shot fits the canvas unscaled: its own size is the fitted view.
  const Case cases[] = {{Qt::Key_Equal, 1.25f}, {Qt::Key_Equal, 1.5625f}, {Qt::Key_Minus, 1.25f},
                        {Qt::Key_0, 1},         {Qt::Key_Plus, 1.25f},    {Qt::Key_1, 1}};
  for (const Case& c : cases) {
    QTest::keyClick(view_, c.key, Qt::ControlModifier);
    EXPECT_NEAR(record().zoom, c.zoom, 1e-4f) << QKeySequence(c.key).toString().toStdString();
  }
  EXPECT_EQ(record().pan.x, 0);
}

TEST_F(EditorKeysView, FileCommandsRunWhileAStepLabelIsTyped) {
  ShotLayer step;
  step.mode = OverlayMode::step;
  step.layer = OverlayLayer::for_mode(OverlayMode::step);
  step.layer.content_mut().text = "1";
  record().doc.layers_mut().push_back(step);
  record().selected_layer = 0;
  view_->sync();
  auto* field = view_->findChild<text::InputLine*>("shot-step-label");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible());
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A);
  QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
  EXPECT_NE(view_->export_sheet(), nullptr);
  EXPECT_EQ(record().doc.layers()[0].layer.content().text, "1a") << "the label was applied";
}

// A crop side being typed keeps the keys a field has no use for (a tool letter, an arrow), and
// the file commands still run.
TEST_F(EditorKeysView, FileCommandsRunWhileACropSideIsTyped) {
  view_->choose_tool(Tool::crop);
  QTest::mouseClick(view_->findChild<QWidget*>("shot-crop-size"), Qt::LeftButton);
  auto* w = view_->crop_bar()->popover()->findChild<text::InputLine*>("w");
  ASSERT_NE(w, nullptr);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_End);
  QTest::keyClick(w, Qt::Key_5);
  ASSERT_EQ(record().crop_size_input, "3205");
  QTest::keyClick(w, Qt::Key_R);
  QTest::keyClick(w, Qt::Key_Up);
  EXPECT_EQ(record().tool, Tool::crop);
  EXPECT_EQ(record().crop_size_input, "3205");
  QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
  EXPECT_NE(view_->export_sheet(), nullptr);
}

TEST_F(EditorKeysView, AltWithALetterChoosesItsTool) {
  QTest::keyClick(view_, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(record().tool, Tool::rectangle);
  QTest::keyClick(view_, Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(record().tool, Tool::ellipse);
}

TEST_F(EditorKeysView, LettingGoOfSpaceEndsThePanAndModifiersRedraw) {
  QTest::keyPress(view_, Qt::Key_Space);
  EXPECT_TRUE(record().space_held);
  send_mouse(QEvent::MouseButtonPress, at({0.5f, 0.5f}), Qt::LeftButton);
  ASSERT_TRUE(record().pan_drag);
  QTest::keyRelease(view_, Qt::Key_Space);
  EXPECT_FALSE(record().space_held);
  EXPECT_FALSE(record().pan_drag);
  // Holding Control is seen at once, without a pointer move.
  QTest::keyPress(view_, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(record().control_held);
  QTest::keyRelease(view_, Qt::Key_Control);
  EXPECT_FALSE(record().control_held);
}

TEST_F(EditorKeysView, EscapeAndReturnInAPropertiesBoxStayThere) {
  ShotLayer box;
  box.mode = OverlayMode::box;
  box.layer = OverlayLayer::for_mode(OverlayMode::box);
  record().doc.layers_mut().push_back(box);
  QTest::mouseClick(view_->findChild<QWidget*>("props-tab-3"), Qt::LeftButton);
  auto* field = view_->findChild<text::InputLine*>("shot-watermark-field");
  ASSERT_NE(field, nullptr);
  // Focus goes only to a box of the active window: a window an earlier test left may be active.
  view_->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_->window()));
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    record().selected_layer = 0;
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, key);
    EXPECT_EQ(record().selected_layer, std::optional<std::size_t>(0))
        << "the canvas's chain did not run for " << key;
    EXPECT_FALSE(field->hasFocus());
  }
}

}  // namespace keys_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
