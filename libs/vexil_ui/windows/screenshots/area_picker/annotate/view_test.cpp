// Drawing on a picker panel (offscreen): the bar painted beside the selection, its tool button
// pressed, an arrow shown while it is dragged and kept after release, undone with Ctrl+Z, and
// handed over with the shot on Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QToolTip>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {
namespace {
namespace annotate_view_test {

constexpr int kW = 1000, kH = 700;
const RectF kSelection{200, 150, 400, 300};

void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

// Red pixels: the arrow's default colour, #EF4444.
int red_pixels(const QImage& image, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110) ++n;
    }
  return n;
}

class AnnotateView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    PickerState state;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4, 0);
    for (size_t i = 0; i < pixels->size(); i += 4) {
      (*pixels)[i] = 40;  // a grey-blue desk: no red in it
      (*pixels)[i + 1] = 60;
      (*pixels)[i + 2] = 60;
      (*pixels)[i + 3] = 255;
    }
    state.still = Still{pixels, kW, kH, 1};
    state.anchor = PointF{kSelection.x, kSelection.y};
    state.cursor = PointF{kSelection.x + kSelection.width, kSelection.y + kSelection.height};
    state.settled = true;
    state.annotation_on = true;
    view_ = std::make_unique<ShotAreaPickerView>(nullptr, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
  }
  QImage grab() { return view_->grab().toImage(); }
  QPointF button(const std::string& id) {
    const PointF origin = place_annotate_bar(kSelection, kW, kH);
    for (const BarButton& b : annotate_bar_buttons())
      if (b.id == id) return {origin.x + b.x + kBarButton / 2, origin.y + kBarHeight / 2};
    ADD_FAILURE() << id;
    return {};
  }
  void click(QPointF at) {
    send_mouse(*view_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(*view_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  std::unique_ptr<ShotAreaPickerView> view_;
};

// Hovering a tool shows its name and key; hovering a variant in the row its name; leaving the
// bar takes the tip away.
TEST_F(AnnotateView, ToolsAndTheirVariantsNameThemselvesOnHover) {
  view_->show();
  const auto move = [&](QPointF at) {
    send_mouse(*view_, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  };
  move(button("picker-tool-rectangle"));
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), i18n::manager::t("shot-tool-rectangle") + " (R)");
  click(button("picker-tool-rectangle"));  // opens the rectangle's variants
  const PointF bar = place_annotate_bar(kSelection, kW, kH);
  const auto row = annotate_row(view_->picker().annotate, kSelection, bar, kH);
  ASSERT_TRUE(row);
  for (const RowItem& it : row->items)
    if (it.id == "picker-variant-12") move(QPointF(it.rect.x + 10, it.rect.y + 10));
  ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), i18n::manager::t("shot-picker-rect-fill"));
  move(QPointF(20, 20));
  EXPECT_TRUE(vexil_ui::testing::wait_for([] { return !QToolTip::isVisible(); }));
}

TEST_F(AnnotateView, BarDrawsAndAnArrowShowsLiveThenStaysAndUndoes) {
  const PointF bar = place_annotate_bar(kSelection, kW, kH);
  EXPECT_FLOAT_EQ(bar.y, kSelection.y + kSelection.height + 8);
  QImage image = grab();
  // The bar's surface between two buttons.
  const QRgb surface = image.pixel(int(bar.x + 4), int(bar.y + kBarHeight / 2));
  EXPECT_NEAR(qRed(surface), 0x13, 2);
  EXPECT_NEAR(qBlue(surface), 0x18, 2);

  click(button("picker-tool-arrow"));
  ASSERT_EQ(view_->picker().annotate.tool, Tool::arrow);
  // The arrow's row of variants opens beside the bar.
  const auto row = annotate_row(view_->picker().annotate, kSelection, bar);
  ASSERT_TRUE(row);
  const QRgb frame = grab().pixel(int(row->frame.x + 3), int(row->frame.y + 20));
  EXPECT_NEAR(qRed(frame), 0x13, 2);
  EXPECT_NEAR(qBlue(frame), 0x18, 2);
  click(button("picker-tool-arrow"));  // closes the row, keeps the tool
  ASSERT_EQ(view_->picker().annotate.menu, std::nullopt);
  const QRect inside(int(kSelection.x) + 4, int(kSelection.y) + 4, int(kSelection.width) - 8,
                     int(kSelection.height) - 8);
  EXPECT_EQ(red_pixels(grab(), inside), 0);

  send_mouse(*view_, QEvent::MouseButtonPress, {250, 200}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseMove, {400, 300}, Qt::NoButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseMove, {500, 380}, Qt::NoButton, Qt::LeftButton);
  const int live = red_pixels(grab(), inside);
  EXPECT_GT(live, 200);  // the preview, before any layer exists
  EXPECT_TRUE(view_->picker().annotate.doc.layers().empty());
  send_mouse(*view_, QEvent::MouseButtonRelease, {500, 380}, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  EXPECT_NEAR(red_pixels(grab(), inside), live, live / 10);
  // The selection stayed, and nothing outside it turned red.
  EXPECT_TRUE(view_->picker().settled);
  EXPECT_EQ(red_pixels(grab(), QRect(0, 0, kW, int(kSelection.y) - 2)), 0);

  QTest::keyClick(view_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(view_->picker().annotate.doc.layers().empty());
  EXPECT_EQ(red_pixels(grab(), inside), 0);
  click(button("picker-annotate-redo"));
  EXPECT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  EXPECT_GT(red_pixels(grab(), inside), 200);
}

TEST_F(AnnotateView, EnterHandsTheShotOnWithTheLayers) {
  std::optional<Handover> got;
  view_->on_handover = [&](Handover h) { got = std::move(h); };
  QTest::keyClick(view_.get(), Qt::Key_R);
  QTest::keyClick(view_.get(), Qt::Key_R);  // the row closes; the tool stays
  ASSERT_EQ(view_->picker().annotate.tool, Tool::rectangle);
  send_mouse(*view_, QEvent::MouseButtonPress, {260, 200}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseMove, {420, 330}, Qt::NoButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, {420, 330}, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  // The step numbering goes along: an editor opened next counts on from there.
  view_->picker_state().annotate.doc.step_format =
      vexil_app::overlay::StepNumberFormat::upper_alpha;
  view_->picker_state().annotate.doc.step_start = 3;
  const auto layers = view_->picker().annotate.doc.layers();
  QTest::keyClick(view_.get(), Qt::Key_Return);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return got.has_value(); }));
  EXPECT_EQ(got->area, (Area{200, 150, 400, 300}));
  const auto& pending = windows::shot_runtime().pending_picker_annotations;
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->layers, layers);
  EXPECT_EQ(pending->tool, std::optional<Tool>(Tool::rectangle));
  EXPECT_EQ(pending->next_step, 3u);
  EXPECT_EQ(pending->step_format, vexil_app::overlay::StepNumberFormat::upper_alpha);
  windows::shot_runtime().pending_picker_annotations.reset();
}

// The palette's custom swatch opens the colour dialog in the middle of the panel: its hue bar
// shows, a press on the bar and Apply recolour the next shape.
TEST_F(AnnotateView, CustomColourDialogShowsAndApplies) {
  view_->show();
  click(button("picker-annotate-color"));
  const PointF bar = place_annotate_bar(kSelection, kW, kH);
  const auto row = annotate_row(view_->picker().annotate, kSelection, bar);
  ASSERT_TRUE(row);
  const RowItem* custom = nullptr;
  for (const RowItem& it : row->items)
    if (it.id == "picker-hue-custom") custom = &it;
  ASSERT_TRUE(custom);
  click({custom->rect.x + custom->rect.width / 2, custom->rect.y + custom->rect.height / 2});
  ASSERT_EQ(view_->picker().annotate.color_dialog, kDialogOpen);
  const PointF d = place_color_dialog(kW, kH);
  // A third of the way along the hue bar is green.
  const QPointF green(d.x + kDialogHueBar.x + kDialogHueBar.width / 3,
                      d.y + kDialogHueBar.y + kDialogHueBar.height / 2 + 5);
  const QColor shown(grab().pixel(green.toPoint()));
  EXPECT_GT(shown.green(), 200);
  EXPECT_LT(shown.red(), 80);
  // Hue 120 at full saturation and value, then Apply.
  click({d.x + kDialogSquare.x + kDialogSquare.width, d.y + kDialogSquare.y});
  click(green);
  click({d.x + kDialogApply.x + 10, d.y + kDialogApply.y + 10});
  EXPECT_EQ(view_->picker().annotate.color_dialog, kDialogClosed);
  EXPECT_EQ(view_->picker().annotate.style.color, "#00FF00");
  // Opened again, a new hue then Cancel, or Escape, keeps the colour applied before.
  for (bool by_key : {false, true}) {
    click(button("picker-annotate-color"));
    const auto again = annotate_row(view_->picker().annotate, kSelection, bar);
    ASSERT_TRUE(again);
    for (const RowItem& it : again->items)
      if (it.id == "picker-hue-custom")
        click({it.rect.x + it.rect.width / 2, it.rect.y + it.rect.height / 2});
    ASSERT_EQ(view_->picker().annotate.color_dialog, kDialogOpen) << by_key;
    click({d.x + kDialogHueBar.x + 2, green.y()});
    if (by_key)
      QTest::keyClick(view_.get(), Qt::Key_Escape);
    else
      click({d.x + kDialogCancel.x + 10, d.y + kDialogCancel.y + 10});
    EXPECT_EQ(view_->picker().annotate.color_dialog, kDialogClosed) << by_key;
    EXPECT_EQ(view_->picker().annotate.style.color, "#00FF00") << by_key;
  }
}

// The text tool: a press opens a box typed into by keys and the input method; the box keeps a
// readable backdrop; the candidate window goes under it; Escape while composing stays with the
// input method; the typed text becomes a text layer when typing ends.
TEST_F(AnnotateView, TextBoxTypedByKeysAndTheInputMethod) {
  view_->show();
  QTest::keyClick(view_.get(), Qt::Key_T);  // the text tool, with its style row
  ASSERT_EQ(view_->picker().annotate.tool, Tool::text);
  view_->picker_state().annotate.style.color = "#FFFFFF";
  click({260, 200});
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  EXPECT_TRUE(view_->testAttribute(Qt::WA_InputMethodEnabled));
  QTest::keyClicks(view_.get(), "a");
  QTest::keyClick(view_.get(), Qt::Key_Return);
  QTest::keyClicks(view_.get(), "b");
  EXPECT_EQ(view_->picker().annotate.text_edit->text, "a\nb");
  EXPECT_TRUE(view_->picker().annotate.doc.layers().empty());  // nothing burnt while typing

  // White text sits on near black (at 245 of 255 over the grey-blue desk).
  const QColor backdrop(grab().pixel(266, 203));
  EXPECT_NEAR(backdrop.red(), 20, 3);
  EXPECT_NEAR(backdrop.green(), 20, 3);
  EXPECT_NEAR(backdrop.blue(), 22, 3);

  QInputMethodEvent compose(QStringLiteral("ni"), {});
  QApplication::sendEvent(view_.get(), &compose);
  EXPECT_TRUE(view_->picker().annotate.text_edit->composing);
  QTest::keyClick(view_.get(), Qt::Key_Escape);  // the input method's, not ours
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你好"));
  QApplication::sendEvent(view_.get(), &commit);
  EXPECT_FALSE(view_->picker().annotate.text_edit->composing);
  EXPECT_EQ(view_->picker().annotate.text_edit->text, "a\nb你好");
  const QRect cursor =
      static_cast<QWidget*>(view_.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(cursor.x(), 260);
  EXPECT_GT(cursor.y(), 200 + 20);  // below two lines of text
  EXPECT_GE(cursor.width(), 24);

  QTest::keyClick(view_.get(), Qt::Key_Escape);  // ends typing
  EXPECT_FALSE(view_->picker().annotate.text_edit);
  ASSERT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  const auto& layer = view_->picker().annotate.doc.layers().front();
  EXPECT_EQ(layer.mode, vexil_app::overlay::OverlayMode::text);
  EXPECT_NE(layer.layer.content().text.find("你好"), std::string::npos);
  EXPECT_FALSE(view_->testAttribute(Qt::WA_InputMethodEnabled));
}

// A text already on the selection: the text tool pressed on it reopens it, a press inside the
// open box keeps typing there, and with Select a double click reopens it too.
// Clicks in the box being typed: one places the caret at the character under the pointer, two
// select the word there and three the whole text; what is typed then replaces the selection.
TEST_F(AnnotateView, ClicksInTheTextBoxPlaceTheCaretOrSelectAWordOrAll) {
  view_->show();
  QTest::keyClick(view_.get(), Qt::Key_T);
  click({260, 200});
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  QTest::keyClicks(view_.get(), "hello world");
  const auto& edit = view_->picker().annotate.text_edit;
  ASSERT_EQ(edit->caret, 11u);
  // At the left edge of the first letter: the caret before it.
  click({267, 212});
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->caret, 0u);
  EXPECT_EQ(edit->anchor, 0u);
  // Two presses a little further on: the word "hello"; a third: everything.
  click({274, 212});
  click({274, 212});
  EXPECT_EQ(std::min(edit->anchor, edit->caret), 0u);
  EXPECT_EQ(std::max(edit->anchor, edit->caret), 5u);
  click({274, 212});
  EXPECT_EQ(std::max(edit->anchor, edit->caret), 11u);
  QTest::keyClicks(view_.get(), "bye");
  EXPECT_EQ(edit->text, "bye");
}

TEST_F(AnnotateView, ATextReopensForTypingFromTheTextToolOrADoubleClick) {
  view_->show();
  QTest::keyClick(view_.get(), Qt::Key_T);
  click({260, 200});
  QTest::keyClicks(view_.get(), "Hi");
  QTest::keyClick(view_.get(), Qt::Key_Escape);
  ASSERT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  ASSERT_FALSE(view_->picker().annotate.text_edit);

  click({266, 210});
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  EXPECT_EQ(view_->picker().annotate.text_edit->layer, 0u);
  EXPECT_EQ(view_->picker().annotate.text_edit->text, "Hi");
  click({264, 206});  // inside the open box, before the text: typing goes on at its start
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  EXPECT_EQ(view_->picker().annotate.text_edit->caret, 0u);
  QTest::keyClicks(view_.get(), "!");
  QTest::keyClick(view_.get(), Qt::Key_Escape);
  ASSERT_EQ(view_->picker().annotate.doc.layers().size(), 1u);
  EXPECT_EQ(view_->picker().annotate.doc.layers()[0].layer.content().text, "!Hi");
  EXPECT_EQ(view_->picker().annotate.doc.undo_history().size(), 2u);

  QTest::keyClick(view_.get(), Qt::Key_V);
  ASSERT_EQ(view_->picker().annotate.tool, Tool::select);
  click({266, 210});
  send_mouse(*view_, QEvent::MouseButtonDblClick, {266, 210}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, {266, 210}, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(view_->picker().annotate.text_edit);
  EXPECT_EQ(view_->picker().annotate.text_edit->text, "!Hi");
  EXPECT_EQ(view_->picker().annotate.doc.layers()[0].layer.content().text, "!Hi");
}

}  // namespace annotate_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
