// Drawing in the editor window, offscreen: the tool row and its variant panel, keys that choose
// tools and drag shapes, Escape closing one thing at a time, Return opening a text layer, and
// typing through input-method events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/editor/tools/bar.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot grey(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0xE0);
  return s;
}

class EditorEditingView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    view_ = new ShotAnnotateView(&*app_, new_state(grey(400, 200), {}, OpeningLook{}, false));
    view_->resize(1000, 600);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
    view_->activateWindow();
    view_->setFocus();
  }
  void TearDown() override { delete view_.data(); }

  AnnotateState& rec() { return view_->record(); }
  // The canvas px of an image point.
  QPoint canvas_px(float x, float y) {
    const Point v = canvas::image_to_view(rec(), {x, y});
    return QPoint(int(v.x), int(v.y));
  }
  void key(Qt::Key k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(view_, &press);
  }
  void drag(QPointF a, QPointF b) {
    QWidget* c = view_->canvas();
    QTest::mousePress(c, Qt::LeftButton, {}, a.toPoint());
    QMouseEvent mid(QEvent::MouseMove, (a + b) / 2, c->mapToGlobal((a + b) / 2), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &mid);
    QMouseEvent end(QEvent::MouseMove, b, c->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(c, &end);
    QTest::mouseRelease(c, Qt::LeftButton, {}, b.toPoint());
  }
  void move_to(QPointF p) {
    QWidget* c = view_->canvas();
    QMouseEvent move(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(c, &move);
  }
  void ime(const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    if (!commit.isNull()) event.setCommitString(commit);
    QApplication::sendEvent(view_, &event);
  }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
};

TEST_F(EditorEditingView, TheToolRowHoldsThirteenButtonsInOrder) {
  auto* bar = view_->findChild<tools::ToolBar*>("shot-tool-bar");
  ASSERT_NE(bar, nullptr);
  QStringList ids;
  for (auto* b : bar->findChildren<kit::BarButton*>(QString(), Qt::FindDirectChildrenOnly))
    ids << b->objectName();
  EXPECT_EQ(ids,
            QStringList({"shot-tool-select", "shot-tool-arrow", "shot-tool-rectangle",
                         "shot-tool-ellipse", "shot-tool-polygon", "shot-tool-highlighter",
                         "shot-tool-spotlight", "shot-tool-magnifier", "shot-tool-mosaic",
                         "shot-tool-text", "shot-tool-step", "shot-tool-pen", "shot-tool-crop"}));
  EXPECT_EQ(view_->findChild<QWidget*>("shot-tool-crop")->findChild<QWidget*>("shot-tool-badge"),
            nullptr);
}

// In a window narrower than the row (a tiling manager's 640 px tile ignores the minimum width)
// the tools wrap onto further rows: no two buttons overlap, and the top bar holds them all.
TEST_F(EditorEditingView, AtNarrowWidthsTheToolsWrapWithoutOverlapping) {
  // As a tiling manager does, the window's minimum size is not held to.
  view_->setMinimumSize(0, 0);
  for (int width : {640, 560, 1000}) {
    SCOPED_TRACE(width);
    view_->resize(width, 600);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(view_->width(), width) << "the window is as narrow as asked";
    auto* bar = view_->findChild<tools::ToolBar*>("shot-tool-bar");
    auto* top = view_->findChild<QWidget*>("shot-annotate-top-bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(top, nullptr);
    std::vector<QRect> placed;
    for (auto* b : bar->findChildren<kit::BarButton*>(QString(), Qt::FindDirectChildrenOnly)) {
      const QRect r(b->mapTo(top, QPoint(0, 0)), b->size());
      EXPECT_TRUE(top->rect().contains(r)) << b->objectName().toStdString();
      for (const QRect& other : placed)
        EXPECT_FALSE(r.intersects(other)) << b->objectName().toStdString();
      placed.push_back(r);
    }
  }
}

// Down to the narrowest tile a tiling manager gives (320 px), every control of the top bar lies
// wholly inside it, no two overlap, and the zoom chip's word is not cut: with the arrange
// buttons of two selected shapes too.
TEST_F(EditorEditingView, InANarrowTileNoControlOfTheTopBarOverlapsAnotherOrIsCut) {
  view_->setMinimumSize(0, 0);
  for (const bool arranging : {false, true})
    for (int width : {320, 380, 1400}) {
      SCOPED_TRACE(std::to_string(width) + (arranging ? " arranging" : ""));
      if (arranging && rec().doc.layers().empty()) {
        ShotLayer rect;
        rect.mode = OverlayMode::outline;
        rect.layer = OverlayLayer::for_mode(rect.mode);
        rec().doc.layers_mut() = {rect, rect};
        rec().selected_layer = 0;
        rec().extra_selected = {1};
        view_->sync();
        ASSERT_TRUE(view_->findChild<QWidget*>("shot-arrange-bar")->isVisibleTo(view_));
      }
      view_->resize(width, 600);
      QTest::qWait(0);
      QCoreApplication::processEvents();
      auto* top = view_->findChild<QWidget*>("shot-annotate-top-bar");
      ASSERT_EQ(view_->width(), width) << "the window is as narrow as asked";
      ASSERT_NE(top, nullptr);
      EXPECT_TRUE(view_->rect().contains(QRect(top->mapTo(view_, QPoint(0, 0)), top->size())));
      std::vector<QWidget*> controls;
      // BarButton has no meta-object of its own: findChildren would take any widget for one.
      for (QWidget* w : top->findChildren<QWidget*>())
        if (dynamic_cast<kit::BarButton*>(w) != nullptr) controls.push_back(w);
      for (const char* name : {"shot-bg-preset", "shot-zoom-chip", "shot-hover-color"})
        if (auto* w = top->findChild<QWidget*>(name)) controls.push_back(w);
      std::vector<std::pair<QRect, std::string>> placed;
      for (QWidget* w : controls) {
        if (!w->isVisibleTo(top)) continue;
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        const std::string name = w->objectName().toStdString();
        EXPECT_TRUE(top->rect().contains(r))
            << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        for (const auto& [other, other_name] : placed)
          EXPECT_FALSE(r.intersects(other)) << name << " over " << other_name;
        placed.emplace_back(r, name);
      }
      EXPECT_GE(placed.size(), arranging ? 30u : 20u);
      auto* zoom = top->findChild<QLabel*>("shot-zoom-label");
      ASSERT_NE(zoom, nullptr);
      EXPECT_LE(zoom->fontMetrics().horizontalAdvance(zoom->text()), zoom->contentsRect().width())
          << zoom->text().toStdString();
    }
}

// An opaque picture scaled to fit covers the checkerboard under it wholly, at any width of the
// window: no row of it shows along the picture's edges as a dashed line.
TEST_F(EditorEditingView, AScaledOpaquePictureShowsNoCheckerboardAtItsEdges) {
  auto* big = new ShotAnnotateView(&*app_, new_state(grey(3001, 1999), {}, OpeningLook{}, false));
  big->setMinimumSize(0, 0);
  big->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(big));
  for (int width : {1400, 1013, 777, 380}) {
    SCOPED_TRACE(width);
    big->resize(width, 601);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const QImage shown = big->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    size_t board = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
        board += p == 0xFFFFFF || p == 0xC8C8C8;
      }
    EXPECT_EQ(board, 0u) << "checkerboard pixels in the canvas";
  }
  delete big;
}

// The colour readout comes with the pointer over the canvas and goes as it leaves for the bar:
// no other control of the bar moves, nor the bar's height, on one row or wrapped, or a button
// moving off under the pointer takes no click.
TEST_F(EditorEditingView, TheColourReadoutComingAndGoingMovesNoOtherControl) {
  view_->setMinimumSize(0, 0);
  auto* top = view_->findChild<QWidget*>("shot-annotate-top-bar");
  ASSERT_NE(top, nullptr);
  const auto places = [&] {
    std::vector<std::pair<std::string, QRect>> out;
    for (QWidget* w : top->findChildren<QWidget*>())
      if (!w->objectName().isEmpty() && w->isVisibleTo(top) &&
          !w->objectName().startsWith("shot-hover-color"))
        out.emplace_back(w->objectName().toStdString(),
                         QRect(w->mapTo(top, QPoint(0, 0)), w->size()));
    out.emplace_back("the bar", top->geometry());
    return out;
  };
  const auto settle = [&] {
    view_->sync();
    QTest::qWait(0);
    QCoreApplication::processEvents();
  };
  for (int width : {1400, 380}) {
    SCOPED_TRACE(width);
    rec().picked_color.reset();
    view_->resize(width, 600);
    settle();
    const auto without = places();
    rec().picked_color = "#1A2B3C";
    settle();
    ASSERT_TRUE(top->findChild<QWidget*>("shot-hover-color")->isVisibleTo(top));
    EXPECT_EQ(places(), without) << "the readout shown";
    rec().picked_color.reset();
    settle();
    EXPECT_EQ(places(), without) << "the readout gone again";
  }
}

TEST_F(EditorEditingView, VariantsMarkTheCurrentOneAndChangeOnlyMosaics) {
  view_->choose_tool(Tool::rectangle);
  rec().style.corner_radius = 0.1f;
  view_->sync();
  ASSERT_NE(view_->findChild<QWidget*>("shot-variant-rectangle"), nullptr);
  // The rounded outline is the current one: its button shows the soft accent.
  auto* round = view_->findChild<QWidget*>("annotate-variant-RectRoundOutline");
  ASSERT_NE(round, nullptr);

  ShotLayer rect;
  rect.mode = OverlayMode::outline;
  rect.layer = OverlayLayer::for_mode(rect.mode);
  ShotLayer mosaic;
  mosaic.mode = OverlayMode::mosaic;
  mosaic.layer = OverlayLayer::for_mode(mosaic.mode);
  rec().doc.layers_mut() = {rect, mosaic};
  rec().selected_layer = 0;
  const auto before = rec().doc.layers();
  QTest::mouseClick(view_->findChild<QWidget*>("annotate-variant-RectFill"), Qt::LeftButton);
  EXPECT_EQ(rec().doc.layers(), before);
  EXPECT_TRUE(rec().undo_stack.empty());
  EXPECT_TRUE(rec().style.fill);
  EXPECT_EQ(rec().variant_row, std::nullopt);

  view_->choose_tool(Tool::mosaic);
  rec().selected_layer = 1;
  view_->sync();
  QTest::mouseClick(view_->findChild<QWidget*>("annotate-variant-Mosaic(Solid)"), Qt::LeftButton);
  EXPECT_EQ(rec().doc.layers()[1].layer.content().mosaic_style,
            vexil_app::overlay::OverlayMosaicStyle::solid);
  EXPECT_EQ(rec().undo_stack.size(), 1u);
}

// Every tool is reached by its button and, but the crop, by its letter.
TEST_F(EditorEditingView, EachToolIsChosenByItsButtonAndItsLetter) {
  const struct {
    Tool tool;
    Qt::Key key;  // Qt::Key_unknown: no letter
    const char* text;
  } tools[] = {{Tool::arrow, Qt::Key_A, "a"},       {Tool::rectangle, Qt::Key_R, "r"},
               {Tool::ellipse, Qt::Key_E, "e"},     {Tool::polygon, Qt::Key_P, "p"},
               {Tool::highlighter, Qt::Key_H, "h"}, {Tool::spotlight, Qt::Key_O, "o"},
               {Tool::magnifier, Qt::Key_M, "m"},   {Tool::mosaic, Qt::Key_G, "g"},
               {Tool::text, Qt::Key_T, "t"},        {Tool::step, Qt::Key_B, "b"},
               {Tool::pen, Qt::Key_D, "d"},         {Tool::crop, Qt::Key_unknown, ""},
               {Tool::select, Qt::Key_V, "v"}};
  for (const auto& c : tools) {
    const std::string name(vexil_app::draw_tools::spec(c.tool).name);
    key(Qt::Key_Escape);  // an open variant row closes first
    key(Qt::Key_Escape);
    rec().tool = c.tool == Tool::select ? Tool::pen : Tool::select;
    view_->sync();
    QWidget* button = view_->findChild<QWidget*>(QString::fromStdString("shot-tool-" + name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(rec().tool, c.tool) << "button of " << name;
    if (c.key == Qt::Key_unknown) continue;
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    rec().tool = c.tool == Tool::select ? Tool::pen : Tool::select;
    view_->sync();
    view_->setFocus();
    key(c.key, c.text);
    EXPECT_EQ(rec().tool, c.tool) << "letter of " << name;
  }
}

TEST_F(EditorEditingView, LettersChooseToolsAndADragDraws) {
  key(Qt::Key_R, "r");
  EXPECT_EQ(rec().tool, Tool::rectangle);
  drag(canvas_px(0.2f, 0.2f), canvas_px(0.6f, 0.7f));
  ASSERT_EQ(rec().doc.layers().size(), 1u);
  EXPECT_EQ(rec().doc.layers()[0].mode, OverlayMode::outline);
  EXPECT_EQ(rec().undo_stack.size(), 1u);
}

// Shift or Alt held through a rectangle drag on the canvas squares it.
TEST_F(EditorEditingView, ShiftOrAltSquaresARectangleDrawnOnTheCanvas) {
  for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::AltModifier}) {
    rec().doc.layers_mut().clear();
    view_->choose_tool(Tool::rectangle);
    QWidget* c = view_->canvas();
    const QPointF a = canvas_px(0.2f, 0.2f), b = canvas_px(0.6f, 0.35f);
    QTest::mousePress(c, Qt::LeftButton, held, a.toPoint());
    for (const QPointF p : {(a + b) / 2, b}) {
      QMouseEvent move(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, held);
      QApplication::sendEvent(c, &move);
    }
    QTest::mouseRelease(c, Qt::LeftButton, held, b.toPoint());
    ASSERT_EQ(rec().doc.layers().size(), 1u) << held;
    const auto box =
        vexil_app::shot_annotate::layer_pixel_box(rec().doc.layers()[0].layer, 400, 200);
    EXPECT_NEAR(box.width, box.height, 2) << held;
    EXPECT_NEAR(box.width, 160, 3) << held;  // the longer side of the 160 x 30 drag
  }
}

// Shift held through an arrow drag keeps the arrow level or upright, whichever the drag is
// nearer to; a step drag from a marker links the new one on the marker's row or column.
TEST_F(EditorEditingView, ShiftKeepsArrowsAndStepLinksLevelOrUpright) {
  const auto shift_drag = [&](QPointF a, QPointF b) {
    QWidget* c = view_->canvas();
    QTest::mousePress(c, Qt::LeftButton, Qt::ShiftModifier, a.toPoint());
    for (const QPointF p : {(a + b) / 2, b}) {
      QMouseEvent move(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       Qt::ShiftModifier);
      QApplication::sendEvent(c, &move);
    }
    QTest::mouseRelease(c, Qt::LeftButton, Qt::ShiftModifier, b.toPoint());
  };
  view_->choose_tool(Tool::arrow);
  shift_drag(canvas_px(0.2f, 0.5f), canvas_px(0.6f, 0.6f));  // 160 px across, 20 down
  ASSERT_EQ(rec().doc.layers().size(), 1u);
  const auto& level = rec().doc.layers()[0].layer.content();
  EXPECT_NEAR(level.to.y, level.from.y, 1e-4);
  EXPECT_NEAR(level.to.x, 0.6f, 0.01f);
  shift_drag(canvas_px(0.5f, 0.2f), canvas_px(0.52f, 0.8f));  // 8 px across, 120 down
  ASSERT_EQ(rec().doc.layers().size(), 2u);
  const auto& upright = rec().doc.layers()[1].layer.content();
  EXPECT_NEAR(upright.to.x, upright.from.x, 1e-4);
  EXPECT_NEAR(upright.to.y, 0.8f, 0.01f);

  // Without Shift the arrow goes where it was drawn.
  drag(canvas_px(0.2f, 0.5f), canvas_px(0.6f, 0.6f));
  ASSERT_EQ(rec().doc.layers().size(), 3u);
  EXPECT_NEAR(rec().doc.layers()[2].layer.content().to.y, 0.6f, 0.01f);

  rec().doc.layers_mut().clear();
  view_->choose_tool(Tool::step);
  QTest::mouseClick(view_->canvas(), Qt::LeftButton, {}, canvas_px(0.3f, 0.4f));
  ASSERT_EQ(rec().doc.layers().size(), 1u);
  const float marker_y = rec().doc.layers()[0].layer.center.y;
  shift_drag(canvas_px(0.3f, 0.4f), canvas_px(0.7f, 0.45f));
  ASSERT_GE(rec().doc.layers().size(), 2u);
  EXPECT_NEAR(rec().doc.layers().back().layer.center.y, marker_y, 1e-3);
}

TEST_F(EditorEditingView, EscapeClosesOneThingAtATime) {
  key(Qt::Key_A, "a");
  EXPECT_EQ(rec().variant_row, Tool::arrow);
  rec().open_menu = true;
  key(Qt::Key_Escape);
  EXPECT_EQ(rec().variant_row, std::nullopt);
  EXPECT_TRUE(rec().open_menu);
  key(Qt::Key_Escape);
  EXPECT_FALSE(rec().open_menu);
}

TEST_F(EditorEditingView, ReturnOpensATextLayerButNotAnArrow) {
  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(arrow.mode);
  ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(text.mode);
  text.layer.content_mut().text = "Note";
  rec().doc.layers_mut() = {arrow, text};
  rec().selected_layer = 0;
  key(Qt::Key_Return);
  EXPECT_FALSE(rec().text_edit.has_value());
  rec().selected_layer = 1;
  key(Qt::Key_Return);
  ASSERT_TRUE(rec().text_edit.has_value());
  // Typing: a composition, its commit, Backspace dropping a later composition's mark.
  rec().text_edit->buffer.clear();
  rec().text_edit->sel = {};
  ime("にほん", QString());
  EXPECT_EQ(rec().text_edit->buffer, "にほん");
  ime(QString(), "日本");
  EXPECT_EQ(rec().text_edit->buffer, "日本");
  ime("ご", QString());
  key(Qt::Key_Backspace);
  EXPECT_FALSE(rec().text_edit->marked.has_value());
  EXPECT_EQ(view_->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
  // Ctrl+Z while typing is the edit's, not the editor's.
  key(Qt::Key_Z, "z", Qt::ControlModifier);
  EXPECT_TRUE(rec().text_edit.has_value());
  key(Qt::Key_Return);
  EXPECT_FALSE(rec().text_edit.has_value());
  EXPECT_EQ(rec().doc.layers()[1].layer.content().text, "日本ご");
}

// The panel's Edit Text starts typing the selected text layer; while it is typed, Ctrl+A, Ctrl+C,
// Ctrl+X and Ctrl+V work on its text through the system clipboard, and the footer's Delete
// removes the layer.
TEST_F(EditorEditingView, EditTextTypesTheLayerAndTheClipboardKeysWorkOnItsText) {
  ShotLayer text;
  text.mode = OverlayMode::text;
  text.layer = OverlayLayer::for_mode(text.mode);
  text.layer.content_mut().text = "Note";
  rec().doc.layers_mut() = {text};
  rec().selected_layer = 0;
  view_->sync();
  QCoreApplication::processEvents();
  QWidget* edit = view_->findChild<QWidget*>("shot-edit-text");
  ASSERT_NE(edit, nullptr);
  QTest::mouseClick(edit, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(rec().text_edit.has_value());
  EXPECT_EQ(rec().text_edit->buffer, "Note");

  QGuiApplication::clipboard()->clear();
  key(Qt::Key_A, "a", Qt::ControlModifier);
  key(Qt::Key_C, "c", Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Note");
  EXPECT_EQ(rec().text_edit->buffer, "Note");
  key(Qt::Key_X, "x", Qt::ControlModifier);
  EXPECT_EQ(rec().text_edit->buffer, "");
  key(Qt::Key_V, "v", Qt::ControlModifier);
  key(Qt::Key_V, "v", Qt::ControlModifier);
  EXPECT_EQ(rec().text_edit->buffer, "NoteNote");
  key(Qt::Key_Return);
  EXPECT_FALSE(rec().text_edit.has_value());
  EXPECT_EQ(rec().doc.layers()[0].layer.content().text, "NoteNote");

  rec().selected_layer = 0;
  view_->sync();
  QCoreApplication::processEvents();
  QWidget* remove = view_->findChild<QWidget*>("shot-delete-layer");
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rec().doc.layers().empty());
  EXPECT_FALSE(rec().selected_layer);
}

// Alt held at the press of a layer move duplicates the layer once the pointer moves: the copy is
// dragged and selected, the original stays, and the whole drag is one undo step.
TEST_F(EditorEditingView, AnAltDragOnALayerMovesACopy) {
  ShotLayer box;
  box.mode = OverlayMode::outline;
  box.layer = OverlayLayer::for_mode(box.mode);
  box.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  box.layer.center = {0.3f, 0.5f};
  box.layer.size = 0.2f;
  box.layer.aspect = 1;
  rec().doc.layers_mut() = {box};
  rec().selected_layer = 0;
  view_->sync();
  QWidget* c = view_->canvas();
  const QPointF a = canvas_px(0.3f, 0.5f), b = canvas_px(0.6f, 0.5f);
  QTest::mousePress(c, Qt::LeftButton, Qt::AltModifier, a.toPoint());
  for (const QPointF p : {(a + b) / 2, b}) {
    QMouseEvent move(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::AltModifier);
    QApplication::sendEvent(c, &move);
  }
  QTest::mouseRelease(c, Qt::LeftButton, Qt::AltModifier, b.toPoint());
  QCoreApplication::processEvents();
  const auto& layers = rec().doc.layers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_NEAR(layers[0].layer.center.x, 0.3f, 1e-4);
  EXPECT_NEAR(layers[1].layer.center.x, 0.6f, 0.01f);
  EXPECT_EQ(rec().selected_layer, std::optional<std::size_t>(1));
  EXPECT_EQ(rec().undo_stack.size(), 1u);
  ASSERT_TRUE(undo(rec()));
  EXPECT_EQ(rec().doc.layers().size(), 1u);
}

TEST_F(EditorEditingView, CopyAndPasteCarryLayersBetweenEditors) {
  layers::clear_layer_clipboard();
  // Ctrl+V takes a picture on the system clipboard first (an overlay): an earlier test's copy
  // left there would be pasted instead of the layers.
  QGuiApplication::clipboard()->clear();
  const QMimeData* system = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(system == nullptr || system->formats().filter("image/").isEmpty());
  ShotLayer box;
  box.mode = OverlayMode::box;
  box.layer = OverlayLayer::for_mode(box.mode);
  rec().doc.layers_mut() = {box};
  rec().selected_layer = 0;
  key(Qt::Key_C, "c", Qt::ControlModifier | Qt::ShiftModifier);
  auto* other = new ShotAnnotateView(&*app_, new_state(grey(100, 100), {}, OpeningLook{}, false));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
  QApplication::sendEvent(other, &paste);
  EXPECT_EQ(other->record().doc.layers().size(), 1u);
  delete other;
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor

namespace vexil_ui::windows::screenshots::editor {
namespace {

// A drag draws its shape into a copy of the picture, putting back only where the shape was: after
// a large shape shrinks or turns, the picture shown is exactly the picture
// before the drag with the shape where it is now (no trail of where it was).
TEST_F(EditorEditingView, ADragDrawnLiveLeavesNoTrailWhereTheShapeWas) {
  struct Case {
    const char* name;
    Tool tool;
    bool fill;
    QPointF large_end, small_start, small_end;
  };
  const Case cases[] = {
      {"shrinks", Tool::rectangle, false, {0.95, 0.95}, {0.05, 0.1}, {0.3, 0.45}},
      {"filled shrinks", Tool::rectangle, true, {0.95, 0.95}, {0.05, 0.1}, {0.15, 0.75}},
      {"arrow turns", Tool::arrow, false, {0.95, 0.95}, {0.05, 0.1}, {0.75, 0.15}},
  };
  auto* canvas = view_->canvas();
  const auto at = [&](QPointF p) { return canvas_px(float(p.x()), float(p.y())); };
  view_->refresh_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture shown before the drag: composed with the earlier shapes.
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
      return view_->picture_composed() && !canvas->shows_live_picture() && !canvas->scaling();
    }));
    const Pixels before = canvas->shown_pixels();
    const Size size = rec().preview_size;
    ASSERT_TRUE(before);
    view_->choose_tool(c.tool);
    rec().style.fill = c.fill;
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(c.small_start));
    move_to(at(c.large_end));
    // The first live picture lands once its copy is made off the main thread.
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return canvas->shown_pixels() != before; }));
    move_to(at(c.small_end));
    const auto split = canvas::live_split(rec());
    ASSERT_TRUE(split);
    ASSERT_EQ(split->moving.size(), 1u);
    const Pixels expected =
        picture::compose_over(before, size, split->moving, rec().image.width, rec().image.height);
    ASSERT_TRUE(expected);
    const Pixels shown = canvas->shown_pixels();
    ASSERT_EQ(shown->size(), expected->size());
    size_t differing = 0;
    for (size_t i = 0; i < shown->size(); ++i) differing += (*shown)[i] != (*expected)[i];
    EXPECT_EQ(differing, 0u);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(c.small_end));
  }
  EXPECT_EQ(rec().doc.layers().size(), std::size(cases));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
