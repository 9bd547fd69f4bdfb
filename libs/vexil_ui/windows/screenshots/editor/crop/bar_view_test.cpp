// The crop and cut bar in the running editor, offscreen: the crop tool shows the size chip and
// its popover, a typed width (aspect locked) becomes the pending crop, Crop applies it with one
// undo step; a marked band shows Cut, Return cuts and Escape drops it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QTest>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/field_clicks.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/crop/bar.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::crop {
namespace {

Shot grey(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x70);
  s.rect = {0, 0, double(w), double(h)};
  return s;
}

class EditorCropBar : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    open_services().look = [] { return OpeningLook{}; };
    open_services().screen_area = [] { return Rect{0, 0, 1920, 1080}; };
    view_ = new ShotAnnotateView(&*app_, new_state(grey(1000, 500), {}, OpeningLook{}, true));
    view_->resize(1100, 700);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
    // Asked once it is exposed: in some orders of the tests an activation asked before was lost,
    // and the fields never had the focus.
    view_->activateWindow();
    (void)QTest::qWaitForWindowActive(view_);
  }
  void TearDown() override {
    delete view_;
    app_->annotate_windows.clear();
    open_services() = OpenServices::system();
  }
  QWidget* find(const char* id) {
    auto* w = view_->findChild<QWidget*>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  text::InputLine* side(const char* id) {
    return view_->crop_bar()->popover()->findChild<text::InputLine*>(id);
  }
  // A triple click takes the whole text, which the typing replaces.
  void retype(text::InputLine* field, const char* typed) {
    testing::click_field(*field, 0, 3);
    QTest::keyClicks(field, typed);
  }

  testing::ScopedAppState app_;
  ShotAnnotateView* view_ = nullptr;
};

TEST_F(EditorCropBar, TypedWidthCropsWithOneUndoStep) {
  EXPECT_FALSE(view_->crop_bar()->isVisible());
  view_->choose_tool(Tool::crop);
  ASSERT_TRUE(view_->crop_bar()->isVisible());
  EXPECT_FALSE(find("shot-slice-cut")->isVisible());
  QTest::mouseClick(find("shot-crop-size"), Qt::LeftButton);
  ASSERT_TRUE(view_->crop_bar()->popover()->isVisible());
  text::InputLine* w = side("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text(), "1000");
  retype(w, "4x00");  // the letter is dropped
  EXPECT_EQ(w->text(), "400");
  ASSERT_EQ(view_->record().crop_size_input, "400");
  QTest::keyClick(w, Qt::Key_Return);
  auto& st = view_->record();
  ASSERT_TRUE(st.pending_crop);
  EXPECT_FLOAT_EQ(st.pending_crop->width, 0.4f);
  EXPECT_FLOAT_EQ(st.pending_crop->height, 0.4f);
  EXPECT_FALSE(view_->crop_bar()->popover()->isVisible());
  EXPECT_TRUE(st.undo_stack.empty());

  QTest::mouseClick(find("shot-crop-confirm"), Qt::LeftButton);
  EXPECT_EQ(st.image.width, 400u);
  EXPECT_EQ(st.image.height, 200u);
  EXPECT_EQ(st.undo_stack.size(), 1u);
  EXPECT_EQ(st.tool, Tool::select);
  EXPECT_FALSE(view_->crop_bar()->isVisible());
}

// The popover's own controls: the size chip opens and closes it (dropping a typed size), the lock
// flips the aspect lock and its mark, a unit chip applies what was typed before switching,
// Resize with nothing typed only closes, Cancel drops a typed size, and the bar's Cancel leaves
// the crop tool.
TEST_F(EditorCropBar, PopoverControlsDoWhatTheySay) {
  auto& st = view_->record();
  view_->choose_tool(Tool::crop);
  QWidget* pop = view_->crop_bar()->popover();
  text::InputLine* w = side("w");
  ASSERT_NE(w, nullptr);
  const auto type_width = [&](const char* text) { retype(w, text); };
  const auto click = [&](const char* id) {
    QWidget* in_pop = pop->findChild<QWidget*>(id);  // the unit chips are named px and pct
    QTest::mouseClick(in_pop != nullptr ? in_pop : find(id), Qt::LeftButton);
    QCoreApplication::processEvents();
  };

  click("shot-crop-size");
  ASSERT_TRUE(pop->isVisible());
  type_width("300");
  click("shot-crop-size");  // closes and drops the typed width
  EXPECT_FALSE(pop->isVisible());
  EXPECT_FALSE(st.crop_size_input);
  ASSERT_TRUE(st.pending_crop);  // the crop tool starts on the whole picture
  EXPECT_FLOAT_EQ(st.pending_crop->width, 1.0f);

  click("shot-crop-size");
  const bool locked = st.crop_lock_aspect;
  click("shot-crop-lock");
  EXPECT_NE(st.crop_lock_aspect, locked);
  EXPECT_EQ(find("shot-crop-lock")->findChild<QWidget*>("locked")->isVisible(), !locked);
  EXPECT_EQ(find("shot-crop-lock")->findChild<QWidget*>("unlocked")->isVisible(), locked);
  click("shot-crop-lock");
  EXPECT_EQ(st.crop_lock_aspect, locked);
  EXPECT_TRUE(pop->isVisible());

  // Pixels to percent with 800 typed: 800 px is applied, then the size reads in percent.
  type_width("800");
  click("pct");
  EXPECT_TRUE(st.crop_percent);
  EXPECT_TRUE(pop->isVisible());
  ASSERT_TRUE(st.pending_crop);
  EXPECT_FLOAT_EQ(st.pending_crop->width, 0.8f);
  EXPECT_EQ(w->text(), "80");
  click("px");
  EXPECT_FALSE(st.crop_percent);
  EXPECT_EQ(w->text(), "800");

  const Rect before = *st.pending_crop;
  click("shot-crop-pop-apply");  // nothing typed: only closes
  EXPECT_FALSE(pop->isVisible());
  EXPECT_FLOAT_EQ(st.pending_crop->width, before.width);

  click("shot-crop-size");
  type_width("500");
  click("shot-crop-pop-cancel");
  EXPECT_FALSE(pop->isVisible());
  EXPECT_FLOAT_EQ(st.pending_crop->width, before.width);

  click("shot-crop-cancel");  // leaves the crop tool without cutting
  EXPECT_EQ(st.tool, Tool::select);
  EXPECT_FALSE(st.pending_crop);
  EXPECT_EQ(st.image.width, 1000u);
  EXPECT_TRUE(st.undo_stack.empty());
  EXPECT_FALSE(view_->crop_bar()->isVisible());
}

// The side boxes edit as every field of the program: a click places the caret, a double click
// takes the number, keys move by one character (Ctrl too), typing stops at six characters,
// pasted text keeps only digits and points, Escape drops the typing and Return applies it.
TEST_F(EditorCropBar, SideBoxesEditLikeEveryField) {
  auto& st = view_->record();
  view_->choose_tool(Tool::crop);
  QTest::mouseClick(find("shot-crop-size"), Qt::LeftButton);
  text::InputLine* w = side("w");
  text::InputLine* h = side("h");
  ASSERT_TRUE(w && h);
  ASSERT_EQ(w->text(), "1000");

  testing::click_field(*w, 2);
  EXPECT_TRUE(w->hasFocus());
  EXPECT_EQ(w->sel(), (text::textinput::InputSel{2, 2}));
  QTest::keyClicks(w, "5");
  EXPECT_EQ(w->text(), "10500");
  EXPECT_EQ(st.crop_size_input, "10500");
  QTest::keyClicks(w, "12");  // the sixth character fits, the seventh does not
  EXPECT_EQ(w->text(), "105100");
  EXPECT_EQ(st.crop_size_input, "105100");
  QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(w->sel(), (text::textinput::InputSel{3, 3})) << "Ctrl+Left moves one character";
  QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(w->sel(), (text::textinput::InputSel{3, 0}));

  testing::click_field(*w, 1, 2);
  EXPECT_EQ(w->sel(), (text::textinput::InputSel{0, 6})) << "the double click takes the number";
  QTest::keyClicks(w, "7");
  QApplication::clipboard()->setText("1\n2.5a");
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w->text(), "712.5");
  EXPECT_EQ(st.crop_size_input, "712.5");
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(st.crop_size_input);
  EXPECT_FALSE(view_->crop_bar()->popover()->isVisible());
  ASSERT_TRUE(st.pending_crop);
  EXPECT_FLOAT_EQ(st.pending_crop->width, 1.0f);
  EXPECT_FALSE(w->hasFocus());

  // The height, locked to the picture's aspect: 250 of 500 rows halves both sides.
  QTest::mouseClick(find("shot-crop-size"), Qt::LeftButton);
  ASSERT_EQ(h->text(), "500");
  testing::click_field(*h, 1, 3);
  EXPECT_EQ(h->sel(), (text::textinput::InputSel{0, 3}));
  QTest::keyClicks(h, "250");
  EXPECT_EQ(st.crop_size_axis, true);
  QTest::keyClick(h, Qt::Key_Return);
  EXPECT_FALSE(st.crop_size_input);
  ASSERT_TRUE(st.pending_crop);
  EXPECT_FLOAT_EQ(st.pending_crop->width, 0.5f);
  EXPECT_FLOAT_EQ(st.pending_crop->height, 0.5f);
  EXPECT_EQ(w->text(), "500");
  EXPECT_EQ(h->text(), "250");
}

// A click on a side box starts that side's typing from the value the box shows: whole pixels, or
// the percentage with no decimals (an exact half to the even number). A press on the border puts
// the caret at the end, one on the text keeps the caret where it fell.
TEST_F(EditorCropBar, ClickOnSideStartsItsTypingFromTheShownValue) {
  auto& st = view_->record();
  view_->choose_tool(Tool::crop);
  QTest::mouseClick(find("shot-crop-size"), Qt::LeftButton);
  struct Case {
    Rect crop;
    bool percent;
    bool height;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0.25f, 1}, false, false, "250"},        {{0, 0, 0.25f, 1}, true, false, "25"},
      {{0, 0, 0.125f, 1}, true, false, "12"},  // 12.5 %
      {{0, 0, 0.375f, 1}, true, false, "38"},  // 37.5 %
      {{0.5f, 0.2f, 0.5f, 0.3f}, false, true, "150"}, {{0.5f, 0.2f, 0.5f, 0.3f}, true, true, "30"},
  };
  for (const Case& c : cases) {
    st.crop_size_input.reset();
    st.pending_crop = c.crop;
    st.crop_percent = c.percent;
    view_->sync();
    QWidget* box = find(c.height ? "h-box" : "w-box");
    text::InputLine* line = side(c.height ? "h" : "w");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, box->height() / 2));
    EXPECT_EQ(st.crop_size_input, c.text) << c.text;
    EXPECT_EQ(st.crop_size_axis, c.height) << c.text;
    EXPECT_EQ(line->text(), c.text);
    const size_t end = std::string_view(c.text).size();
    EXPECT_EQ(line->sel(), (text::textinput::InputSel{end, end})) << c.text;
    EXPECT_TRUE(line->hasFocus()) << c.text;
  }

  st.crop_size_input.reset();
  st.crop_percent = false;
  st.pending_crop = Rect{0, 0, 0.25f, 1};
  view_->sync();
  text::InputLine* w = side("w");
  text::InputLine* h = side("h");
  testing::click_field(*w, 1);
  EXPECT_EQ(st.crop_size_input, "250");
  EXPECT_EQ(w->sel(), (text::textinput::InputSel{1, 1}));
  QTest::keyClicks(w, "9");
  testing::click_field(*w, 0);  // the side typed already keeps its text
  EXPECT_EQ(st.crop_size_input, "2950");

  // The other side drops the typed width and starts from the measured height.
  testing::click_field(*h, 1);
  EXPECT_EQ(st.crop_size_axis, true);
  EXPECT_EQ(st.crop_size_input, "500");
  EXPECT_EQ(w->text(), "250");
  EXPECT_EQ(h->sel(), (text::textinput::InputSel{1, 1}));

  // A double click takes the whole number, its point too.
  QTest::keyClick(h, Qt::Key_End);
  QTest::keyClicks(h, ".5");
  testing::click_field(*h, 1, 2);
  EXPECT_EQ(h->sel(), (text::textinput::InputSel{0, 5}));
}

// Starting a side ends what other fields were typing (a text layer, an output side) and closes the
// preset menu. Tab neither enters a box nor leaves one: while a side is typed it changes nothing.
TEST_F(EditorCropBar, ClickOnSideEndsOtherTypingAndTabStaysPut) {
  auto& st = view_->record();
  vexil_app::shot_annotate::ShotLayer text;
  text.mode = vexil_app::overlay::OverlayMode::text;
  text.layer = vexil_app::overlay::OverlayLayer::for_mode(text.mode);
  text.layer.content_mut().text = "kept";
  st.doc.layers_mut() = {text};
  view_->choose_tool(Tool::crop);
  QTest::mouseClick(find("shot-crop-size"), Qt::LeftButton);
  ASSERT_TRUE(layers::begin_text_edit(st, 0, false));
  st.output_size_input = "640";
  st.output_size_axis = false;
  st.open_menu = true;
  st.preset_name_open = true;
  view_->sync();

  text::InputLine* w = side("w");
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Tab);
  EXPECT_FALSE(w->hasFocus()) << "Tab does not enter a side box";

  testing::click_field(*w, 0);
  EXPECT_FALSE(st.text_edit);
  ASSERT_EQ(st.doc.layers().size(), 1u);
  EXPECT_EQ(st.doc.layers()[0].layer.content().text, "kept");
  EXPECT_FALSE(st.output_size_input);
  ASSERT_TRUE(st.output_size);
  EXPECT_EQ((*st.output_size)[0], 640u);
  EXPECT_FALSE(st.open_menu);
  EXPECT_FALSE(st.preset_name_open);
  EXPECT_EQ(st.crop_size_input, "1000");

  for (const bool back : {false, true}) {
    QTest::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_TRUE(w->hasFocus()) << back;
    EXPECT_EQ(w->sel(), (text::textinput::InputSel{0, 0}));
    EXPECT_EQ(st.crop_size_input, "1000");
  }
  QTest::keyClicks(w, "3");
  EXPECT_EQ(st.crop_size_input, "31000");
}

TEST_F(EditorCropBar, BandIsCutByReturnAndDroppedByEscape) {
  auto& st = view_->record();
  st.slice_band = SliceBand{0.2f, 0.4f};
  view_->sync();
  ASSERT_TRUE(view_->crop_bar()->isVisible());
  EXPECT_TRUE(find("shot-slice-cut")->isVisible());
  EXPECT_FALSE(find("shot-crop-size")->isVisible());
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Return);
  EXPECT_EQ(st.image.height, 400u);
  EXPECT_FALSE(st.slice_band);
  EXPECT_EQ(st.undo_stack.size(), 1u);

  st.slice_band = SliceBand{0.1f, 0.2f};
  view_->sync();
  QTest::keyClick(view_, Qt::Key_Escape);
  EXPECT_FALSE(st.slice_band);
  EXPECT_EQ(st.image.height, 400u);
  EXPECT_FALSE(view_->crop_bar()->isVisible());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::crop
