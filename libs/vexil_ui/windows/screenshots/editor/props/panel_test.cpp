// The properties panel's widgets, offscreen: the tab buttons and mounted tab contents, a slider
// drag that leaves one undo step, swatches that recolour at once, and the footer's Delete.
#include "vexil_ui/windows/screenshots/editor/props/panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/field_clicks.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/props/choices.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"
#include "vexil_ui/windows/screenshots/editor/props/controls.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"

namespace vexil_ui::windows::screenshots::editor::props {
namespace {

using vexil_app::overlay::OverlayColor;
using vexil_app::overlay::OverlayLayer;

class PropsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    Shot shot;
    shot.width = 100;
    shot.height = 50;
    shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(100) * 50 * 4, 0x80);
    state_ = new_state(shot, {"#EF4444"}, OpeningLook{}, false);
    PanelCommands commands;
    commands.changed = [this](Effect e) {
      effects_.push_back(e);
      panel_->sync();
    };
    commands.delete_selection = [this] {
      delete_selection(state_);
      panel_->sync();
    };
    panel_ = new PropsPanel(state_, theme::light_palette(), std::move(commands));
    panel_->resize(276, 700);
    panel_->show();
    panel_->sync();
    (void)QTest::qWaitForWindowExposed(panel_);
  }
  void TearDown() override { delete panel_; }

  std::size_t add(OverlayMode mode) {
    OverlayLayer layer = OverlayLayer::for_mode(mode);
    layer.color = OverlayColor{0xEF4444};
    state_.doc.layers_mut().push_back({std::nullopt, layer, mode});
    return state_.doc.layers().size() - 1;
  }
  QWidget* child(const QString& id) { return panel_->findChild<QWidget*>(id); }
  // Syncs and lets the layouts place the rebuilt rows.
  void sync() {
    panel_->sync();
    QCoreApplication::processEvents();
  }
  void click(const QString& id) {
    QWidget* w = child(id);
    ASSERT_NE(w, nullptr) << id.toStdString();
    ASSERT_TRUE(w->isVisible()) << id.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QCoreApplication::processEvents();
  }
  static void click_in(QWidget* root, const QString& id) {
    QWidget* w = root->findChild<QWidget*>(id);
    ASSERT_NE(w, nullptr) << id.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  }
  static void send(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, w->height() / 2.0);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(w, &event);
  }

  AnnotateState state_;
  PropsPanel* panel_ = nullptr;
  std::vector<Effect> effects_;
};

TEST_F(PropsPanelTest, TabsLightTheirButtonAndShowMountedContent) {
  EXPECT_TRUE(child("shot-layer-props")->isVisible());
  panel_->mount_tab(kTabBackground, [](QWidget* parent) {
    auto* label = new QLabel("background content", parent);
    label->setObjectName("mounted-bg");
    return label;
  });
  click("props-tab-0");
  EXPECT_EQ(state_.props_tab, kTabBackground);
  EXPECT_TRUE(child("mounted-bg")->isVisible());
  EXPECT_FALSE(child("shot-layer-props")->isVisible());
  EXPECT_EQ(panel_->tab_content(kTabBackground)->objectName(), "mounted-bg");

  // A number past the last tab shows the 3D content with no button lit.
  state_.props_tab = 5;
  panel_->sync();
  EXPECT_TRUE(panel_->tab_content(kTab3d)->isVisible());
  EXPECT_FALSE(child("mounted-bg")->isVisible());

  state_.focus_picking = true;
  click("props-tab-4");
  EXPECT_TRUE(state_.focus_picking);
  click("props-tab-1");
  EXPECT_FALSE(state_.focus_picking);
  EXPECT_TRUE(child("shot-layer-props")->isVisible());
}

// A tab not shown is built when it is first shown, asked for, or left to the event loop; each
// content is built once, and the tab shown at mounting at once.
TEST_F(PropsPanelTest, HiddenTabsAreBuiltOnceWhenNeeded) {
  int builds[5] = {};
  auto factory = [&builds](uint8_t tab) {
    return [&builds, tab](QWidget* parent) {
      ++builds[tab];
      auto* label = new QLabel(QString("tab %1").arg(tab), parent);
      label->setObjectName(QString("lazy-%1").arg(tab));
      return label;
    };
  };
  state_.props_tab = kTabWatermark;
  panel_->sync();
  for (uint8_t tab : {kTabBackground, kTabTransform, kTabWatermark, kTab3d})
    panel_->mount_tab(tab, factory(tab));
  EXPECT_EQ(builds[kTabWatermark], 1);  // shown
  EXPECT_TRUE(child("lazy-3")->isVisible());
  EXPECT_EQ(panel_->built_content(kTabBackground), nullptr);
  EXPECT_EQ(builds[kTabBackground] + builds[kTabTransform] + builds[kTab3d], 0);

  click("props-tab-0");  // shown: built
  EXPECT_EQ(builds[kTabBackground], 1);
  EXPECT_TRUE(child("lazy-0")->isVisible());
  EXPECT_EQ(panel_->tab_content(kTabTransform)->objectName(), "lazy-2");  // asked for: built
  EXPECT_FALSE(child("lazy-2")->isVisible());

  panel_->build_hidden_tabs_later();
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return panel_->built_content(kTab3d) != nullptr; }));
  EXPECT_EQ(child("lazy-4")->isVisible(), false);
  click("props-tab-4");
  click("props-tab-0");
  for (uint8_t tab : {kTabBackground, kTabTransform, kTabWatermark, kTab3d})
    EXPECT_EQ(builds[tab], 1) << int(tab);
}

TEST_F(PropsPanelTest, ASliderDragShowsLiveAndLeavesOneUndoStep) {
  state_.selected_layer = add(OverlayMode::arrow);
  sync();
  auto* track = panel_->findChild<kit::TrackSlider*>("shot-slider-0");
  ASSERT_NE(track, nullptr);
  ASSERT_GT(track->width(), 100);
  send(track, QEvent::MouseButtonPress, 0, Qt::LeftButton);
  send(track, QEvent::MouseMove, track->width() / 2, Qt::LeftButton);
  send(track, QEvent::MouseMove, track->width(), Qt::LeftButton);
  EXPECT_FLOAT_EQ(state_.doc.layers()[0].layer.stroke_px, 20.0f);
  EXPECT_TRUE(state_.undo_stack.empty());
  EXPECT_EQ(panel_->findChild<QLabel*>("shot-slider-value-0")->text(), "20");
  send(track, QEvent::MouseButtonRelease, track->width() + 300, Qt::NoButton);
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  EXPECT_EQ(state_.style_drag_slider, std::nullopt);
  EXPECT_FLOAT_EQ(state_.style.stroke_px, 20.0f);
  EXPECT_NEAR(track->fraction(), 1.0f, 1e-6);
  ASSERT_TRUE(undo(state_));
  EXPECT_NE(state_.doc.layers()[0].layer.stroke_px, 20.0f);
}

TEST_F(PropsPanelTest, SwatchesRecolourAndDeleteTakesTheSelection) {
  state_.selected_layer = add(OverlayMode::arrow);
  state_.extra_selected = {add(OverlayMode::box)};
  sync();
  click("shot-color-#22C55E");
  EXPECT_EQ(state_.doc.layers()[0].layer.color, OverlayColor{0x22C55E});
  EXPECT_EQ(state_.doc.layers()[1].layer.color, OverlayColor{0xEF4444});
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  ASSERT_FALSE(effects_.empty());
  EXPECT_TRUE(effects_.back().layers);
  click("shot-head-dd");
  click("shot-head-Diamond");
  EXPECT_EQ(state_.doc.layers()[0].layer.arrow_head, vexil_app::overlay::OverlayArrowHead::diamond);
  click("shot-delete-layer");
  QCoreApplication::processEvents();
  EXPECT_TRUE(state_.doc.layers().empty());
  // Nothing selected with the select tool: the hint.
  EXPECT_NE(child("shot-props-empty"), nullptr);
}

TEST_F(PropsPanelTest, TextLayersOfferEditTextAndBold) {
  state_.selected_layer = add(OverlayMode::text);
  sync();
  EXPECT_NE(child("shot-edit-text"), nullptr);
  EXPECT_NE(child("shot-text-bg-#3B82F6"), nullptr);
  click("shot-font-dd");
  EXPECT_EQ(state_.popover, Popover::Font);
  QWidget* menu = child("shot-font-dd-menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(state_.font_names.empty());
  auto* list = menu->findChild<QListView*>("shot-font-list");
  // Row 0 is the system font; the families follow.
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "");
  const QModelIndex first = list->model()->index(1, 0);
  const QString family = first.data().toString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.doc.layers()[0].layer.content().font, family.toStdString());
  EXPECT_EQ(state_.popover, std::nullopt);
  EXPECT_FALSE(menu->isVisible());
  click("shot-text-bold");
  EXPECT_TRUE(state_.doc.layers()[0].layer.content().text_bold);
  EXPECT_TRUE(state_.style.text_bold);
}

TEST_F(PropsPanelTest, StepMarkersTakeShapeSizeFormatAndStart) {
  state_.selected_layer = add(OverlayMode::step);
  add(OverlayMode::step);
  state_.doc.renumber_steps();
  sync();
  click("shot-step-dd");
  click("shot-step-shape-Square");
  EXPECT_EQ(state_.doc.layers()[0].layer.content().step_style,
            vexil_app::overlay::OverlayStepStyle::square);
  click("chip-shot-size-l");
  EXPECT_FLOAT_EQ(state_.doc.layers()[1].layer.size, 0.084f);
  click("chip-step-fmt-ur");
  EXPECT_EQ(state_.doc.layers()[1].layer.content().text, "II");
  click("chip-step-start-inc");
  EXPECT_EQ(panel_->findChild<QLabel*>("shot-step-start")->text(), "II");
  EXPECT_EQ(panel_->findChild<text::InputLine*>("shot-step-label")->text(), "II");
}

// The steppers of the step and polygon sections: the marker's number, the first number of the
// list and the polygon's sides move by one a click, each click one undo step; the fill chips
// turn their layer's fill over.
TEST_F(PropsPanelTest, SteppersAndFillChipsChangeTheirLayer) {
  state_.selected_layer = add(OverlayMode::step);
  add(OverlayMode::step);
  state_.doc.renumber_steps();
  sync();
  const auto label = [&](std::size_t i) { return state_.doc.layers()[i].layer.content().text; };
  ASSERT_EQ(label(0), "1");
  click("chip-step-num-inc");
  EXPECT_EQ(label(0), "2");
  click("chip-step-num-dec");
  EXPECT_EQ(label(0), "1");
  EXPECT_EQ(state_.undo_stack.size(), 2u);
  click("chip-step-start-inc");
  click("chip-step-start-inc");
  EXPECT_EQ(state_.doc.step_start, 3u);
  click("chip-step-start-dec");
  EXPECT_EQ(state_.doc.step_start, 2u);
  EXPECT_EQ(panel_->findChild<QLabel*>("shot-step-start")->text(), "2");
  EXPECT_EQ(state_.undo_stack.size(), 5u);

  const std::size_t box = add(OverlayMode::box);
  state_.doc.layers_mut()[box].layer.shape = vexil_app::overlay::OverlayShape::polygon;
  state_.doc.layers_mut()[box].layer.polygon_sides = 5;
  state_.selected_layer = box;
  sync();
  click("chip-poly-sides-inc");
  EXPECT_EQ(state_.doc.layers()[box].layer.polygon_sides, 6);
  EXPECT_EQ(panel_->findChild<QLabel*>("shot-poly-sides")->text(), "6");
  click("chip-poly-sides-dec");
  click("chip-poly-sides-dec");
  EXPECT_EQ(state_.doc.layers()[box].layer.polygon_sides, 4);
  EXPECT_EQ(state_.undo_stack.size(), 8u);

  // The fill chips: an outline becomes a filled box and back; a marker's fill flips its style.
  state_.doc.layers_mut()[box].layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  state_.doc.layers_mut()[box].mode = OverlayMode::outline;
  sync();
  click("shot-fill-toggle");
  EXPECT_EQ(state_.doc.layers()[box].mode, OverlayMode::box);
  click("shot-fill-toggle");
  EXPECT_EQ(state_.doc.layers()[box].mode, OverlayMode::outline);
  state_.selected_layer = 0;
  sync();
  const auto style = state_.doc.layers()[0].layer.content().step_style;
  click("shot-step-fill");
  EXPECT_NE(state_.doc.layers()[0].layer.content().step_style, style);
  click("shot-step-fill");
  EXPECT_EQ(state_.doc.layers()[0].layer.content().step_style, style);
  EXPECT_EQ(state_.undo_stack.size(), 12u);
}

TEST_F(PropsPanelTest, TheStepLabelFieldTypesTwelveCharactersAndReturnAppliesThem) {
  state_.selected_layer = add(OverlayMode::step);
  state_.doc.renumber_steps();
  sync();
  auto* field = panel_->findChild<text::InputLine*>("shot-step-label");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "1");
  // A click on the field starts typing the marker's label, the caret at its end.
  QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(field, &focus_in);
  ASSERT_TRUE(state_.step_label_edit);
  QTest::keyClicks(field, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(state_.step_label_edit->second, "1ABCDEFGHIJK");  // cut at 12
  EXPECT_EQ(field->text(), "1ABCDEFGHIJK");
  EXPECT_TRUE(state_.undo_stack.empty());  // typing takes no undo step
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(state_.step_label_edit);
  EXPECT_EQ(state_.doc.layers()[0].layer.content().text, "1ABCDEFGHIJK");
  EXPECT_EQ(state_.undo_stack.size(), 1u);

  // Composed text arrives through the input method; Escape drops it all.
  QApplication::sendEvent(field, &focus_in);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QInputMethodEvent compose(QString::fromUtf8("\u306B"), {});
  QApplication::sendEvent(field, &compose);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\u65E5\u672C"));
  QApplication::sendEvent(field, &commit);
  EXPECT_EQ(state_.step_label_edit->second, "\u65E5\u672C");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(state_.step_label_edit);
  EXPECT_EQ(state_.doc.layers()[0].layer.content().text, "1ABCDEFGHIJK");
  EXPECT_EQ(field->text(), "1ABCDEFGHIJK");
  EXPECT_EQ(state_.undo_stack.size(), 1u);
}

TEST_F(PropsPanelTest, TheColourEditorShowsPicksLiveAndDoneLeavesOneUndoStep) {
  state_.selected_layer = add(OverlayMode::arrow);
  sync();
  click("shot-color-custom");
  auto* editor = static_cast<ColorEditor*>(panel_->color_editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), "Custom color\u2026");
  EXPECT_EQ(editor->hex(), "#EF4444");
  // "+" while it is open: nothing new.
  click("shot-color-custom");
  EXPECT_EQ(panel_->color_editor(), editor);
  editor->pick_hue(120);
  EXPECT_EQ(state_.doc.layers()[0].layer.color.to_hex(), editor->hex());
  editor->pick_square(1, 1);
  EXPECT_EQ(state_.doc.layers()[0].layer.color.to_hex(), "#00FF00");
  editor->pick_square(0.5f, 0.5f);
  EXPECT_EQ(state_.doc.layers()[0].layer.color.to_hex(), editor->hex());
  EXPECT_TRUE(state_.undo_stack.empty());
  click_in(editor, "common-done");
  QCoreApplication::processEvents();
  EXPECT_EQ(panel_->color_editor(), nullptr);
  ASSERT_EQ(state_.undo_stack.size(), 1u);
  ASSERT_TRUE(undo(state_));
  EXPECT_EQ(state_.doc.layers()[0].layer.color, OverlayColor{0xEF4444});
}

TEST_F(PropsPanelTest, DropdownsOpenOneAtATimeAndAPickClosesThem) {
  state_.selected_layer = add(OverlayMode::arrow);
  sync();
  click("shot-head-dd");
  EXPECT_EQ(state_.popover, Popover::Head);
  QWidget* heads = child("shot-head-dd-menu");
  ASSERT_NE(heads, nullptr);
  EXPECT_TRUE(heads->isVisible());
  // Seven heads: the menu stays 196 px tall and scrolls; Both is not offered.
  EXPECT_EQ(heads->height(), 196);
  EXPECT_EQ(child("shot-head-Both"), nullptr);
  // Another dropdown's button switches in one click; its own button closes it.
  click("shot-path-dd");
  EXPECT_EQ(state_.popover, Popover::Path);
  EXPECT_EQ(child("shot-head-dd-menu"), nullptr);
  QWidget* paths = child("shot-path-dd-menu");
  ASSERT_NE(paths, nullptr);
  EXPECT_LT(paths->height(), 196);
  click("shot-path-dd");
  EXPECT_EQ(state_.popover, std::nullopt);
  EXPECT_EQ(child("shot-path-dd-menu"), nullptr);

  click("shot-stroke-dd");
  EXPECT_EQ(child("shot-stroke-dd-menu")->height(), 196);
  click("shot-stroke-1");
  EXPECT_EQ(state_.doc.layers()[0].layer.stroke_style,
            vexil_app::overlay::OverlayStrokeStyle::dashed);
  EXPECT_TRUE(state_.doc.layers()[0].layer.dashed);
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  EXPECT_EQ(state_.popover, std::nullopt);

  // A press elsewhere in the window closes an open dropdown, as a second click on it would.
  click("shot-path-dd");
  ASSERT_EQ(state_.popover, Popover::Path);
  QTest::mousePress(panel_, Qt::LeftButton, {}, QPoint(panel_->width() - 4, panel_->height() - 4));
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.popover, std::nullopt);
  EXPECT_EQ(child("shot-path-dd-menu"), nullptr);

  // The both-ends toggle lights with the layer's flag.
  click("shot-both-ends");
  EXPECT_TRUE(state_.doc.layers()[0].layer.both_ends);
  EXPECT_TRUE(static_cast<IconToggle*>(child("shot-both-ends"))->active());
  EXPECT_EQ(state_.undo_stack.size(), 2u);
}

TEST_F(PropsPanelTest, HighlighterAndMosaicSections) {
  // The mosaic tool: paint and erase chips above the style; erase takes no undo step.
  state_.tool = Tool::mosaic;
  sync();
  ASSERT_NE(child("shot-mosaic-erase"), nullptr);
  click("shot-mosaic-erase");
  EXPECT_TRUE(state_.mosaic_erase);
  EXPECT_TRUE(state_.undo_stack.empty());
  // A mosaic layer under the select tool: no chips; a blurring style swaps Block Size for
  // Blur Strength at once.
  state_.tool = Tool::select;
  state_.selected_layer = add(OverlayMode::mosaic);
  sync();
  EXPECT_EQ(child("shot-mosaic-erase"), nullptr);
  EXPECT_NE(child("shot-slider-4"), nullptr);
  click("shot-mosaic-dd");
  click("shot-mosaic-BlurSmooth");
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.doc.layers()[0].layer.content().mosaic_style,
            vexil_app::overlay::OverlayMosaicStyle::blur_smooth);
  EXPECT_EQ(child("shot-slider-4"), nullptr);
  ASSERT_NE(child("shot-slider-5"), nullptr);
  EXPECT_EQ(panel_->findChild<QLabel*>("shot-slider-label-5")->text(), "Blur Strength");

  // A highlighter: the brushes in their order, a pick, and the size chips.
  state_.selected_layer = add(OverlayMode::highlighter);
  sync();
  click("shot-hl-dd");
  QWidget* menu = child("shot-hl-dd-menu");
  ASSERT_NE(menu, nullptr);
  std::vector<std::pair<int, QString>> rows;
  for (const char* id : {"shot-hl-Marker", "shot-hl-Chisel", "shot-hl-Soft", "shot-hl-Rect"}) {
    QWidget* row = menu->findChild<QWidget*>(id);
    ASSERT_NE(row, nullptr) << id;
    rows.emplace_back(row->mapTo(menu, QPoint(0, 0)).y(), id);
  }
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  click("shot-hl-Chisel");
  EXPECT_EQ(state_.doc.layers()[1].layer.content().highlight_style,
            vexil_app::overlay::OverlayHighlightStyle::chisel);
  click("chip-shot-stroke-thick");
  EXPECT_FLOAT_EQ(state_.doc.layers()[1].layer.stroke_px, 40.0f);
}

// The mosaic styles' list names each style beside its drawing, opens with the current style in
// sight, is walked by the arrow keys (Return picks), and scrolls with the wheel without closing:
// every style, the blurs at its end too, is reached without its scroll bar.
TEST_F(PropsPanelTest, TheMosaicStyleListNamesItsStylesAndTakesKeysAndTheWheel) {
  state_.selected_layer = add(OverlayMode::mosaic);
  sync();
  click("shot-mosaic-dd");
  QWidget* menu = child("shot-mosaic-dd-menu");
  ASSERT_NE(menu, nullptr);
  auto* scroll = menu->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  const QFontMetrics metrics(menu->font());
  for (const Choice& c : kMosaics) {
    QWidget* row = menu->findChild<QWidget*>(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    // Room for the drawing and the name beside it.
    EXPECT_GE(row->width(), 72 + metrics.horizontalAdvance(i18n::manager::t(c.key))) << c.id;
  }
  // The wheel scrolls the list and leaves it open (sent where a turn over the rows arrives: a
  // synthetic event is not passed on to the parents).
  QWidget* port = scroll->viewport();
  const QPointF at(port->width() / 2.0, port->height() / 2.0);
  QWheelEvent wheel(at, port->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(port, &wheel);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.popover, Popover::Mosaic);
  ASSERT_EQ(child("shot-mosaic-dd-menu"), menu);
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
  // Down twice from Classic, then Return: the third style.
  QTest::keyClick(panel_, Qt::Key_Down);
  QTest::keyClick(panel_, Qt::Key_Down);
  EXPECT_EQ(child("shot-mosaic-dd-menu"), menu);
  QTest::keyClick(panel_, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.doc.layers()[0].layer.content().mosaic_style,
            vexil_app::overlay::OverlayMosaicStyle::stripes);
  // End reaches the last style, scrolled into sight.
  click("shot-mosaic-dd");
  menu = child("shot-mosaic-dd-menu");
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(panel_, Qt::Key_End);
  QWidget* last = menu->findChild<QWidget*>("shot-mosaic-BlurSecure");
  ASSERT_NE(last, nullptr);
  const QRect seen = menu->findChild<QScrollArea*>()->viewport()->rect();
  EXPECT_TRUE(seen.contains(
      last->mapTo(menu->findChild<QScrollArea*>()->viewport(), QPoint(0, last->height() - 1))));
  QTest::keyClick(panel_, Qt::Key_Up);
  QTest::keyClick(panel_, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.doc.layers()[0].layer.content().mosaic_style,
            vexil_app::overlay::OverlayMosaicStyle::blur_smooth);
  EXPECT_EQ(state_.popover, std::nullopt);
}

TEST_F(PropsPanelTest, TheOpenFontMenuTakesTheWindowsKeys) {
  state_.selected_layer = add(OverlayMode::text);
  sync();
  click("shot-font-dd");
  ASSERT_EQ(state_.popover, Popover::Font);
  ASSERT_GE(state_.font_names.size(), 1u);
  QTest::keyClick(panel_, Qt::Key_Down);
  QTest::keyClick(panel_, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.popover, std::nullopt);
  EXPECT_EQ(state_.doc.layers()[0].layer.content().font, state_.font_names[0]);
  // A letter typed with Shift searches as the lower-case one; the keypad's Enter applies.
  click("shot-font-dd");
  const std::string last = state_.font_names.back();
  QTest::keyClick(panel_, QChar(last[0]).toUpper().toLatin1(), Qt::ShiftModifier);
  QTest::keyClick(panel_, Qt::Key_Enter, Qt::KeypadModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.popover, std::nullopt);
  const std::string& font = state_.doc.layers()[0].layer.content().font;
  const char first = font.empty() ? 's' : font[0];  // the system row searches as "system"
  EXPECT_EQ(std::tolower(static_cast<unsigned char>(first)),
            std::tolower(static_cast<unsigned char>(last[0])));
  // Closed, the keys are the editor's again.
  click("shot-font-dd");
  QTest::keyClick(panel_, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(state_.popover, std::nullopt);
}

// The label field edits as every field of the program: a click places the caret, a double click
// takes a word and a triple click the whole label, keys move by one character (Ctrl too), a
// pasted line loses its spaces and breaks, and the limit counts characters, not UTF-16 units.
TEST_F(PropsPanelTest, TheStepLabelFieldEditsByClicksKeysAndPaste) {
  state_.selected_layer = add(OverlayMode::step);
  state_.doc.renumber_steps();
  state_.doc.layers_mut()[0].layer.content_mut().text = "ab-cd";
  sync();
  panel_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel_));
  auto* field = panel_->findChild<text::InputLine*>("shot-step-label");
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->text(), "ab-cd");
  using text::textinput::InputSel;

  testing::click_field(*field, 1);
  ASSERT_TRUE(field->hasFocus());
  ASSERT_TRUE(state_.step_label_edit) << "the click starts typing the label";
  EXPECT_EQ(field->sel(), (InputSel{1, 1}));
  QTest::keyClicks(field, "x");
  EXPECT_EQ(state_.step_label_edit->second, "axb-cd");
  QTest::keyClick(field, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(field->sel(), (InputSel{3, 3})) << "Ctrl+Right moves one character";
  testing::click_field(*field, 4, 2);
  EXPECT_EQ(field->sel(), (InputSel{4, 6})) << "the double click takes the word";
  testing::click_field(*field, 4, 3);
  EXPECT_EQ(field->sel(), (InputSel{0, 6}));

  QApplication::clipboard()->setText("7 a\nb");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "7ab");
  EXPECT_EQ(state_.step_label_edit->second, "7ab");

  // Twelve emoji fit (24 UTF-16 units), the thirteenth does not.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  std::string smiles;
  for (int i = 0; i < 13; ++i) smiles += "\U0001F600";
  QApplication::clipboard()->setText(QString::fromStdString(smiles));
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text::textinput::char_count(field->text()), 12u);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(text::textinput::char_count(state_.doc.layers()[0].layer.content().text), 12u);

  // A full label takes no letter; with room a tool letter is a character of the label, and
  // Escape drops it all.
  testing::click_field(*field, 12);
  QTest::keyClick(field, Qt::Key_R);
  EXPECT_EQ(field->text(), state_.doc.layers()[0].layer.content().text);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_R);
  EXPECT_EQ(text::textinput::char_count(state_.step_label_edit->second), 12u);
  EXPECT_EQ(state_.step_label_edit->second.back(), 'r');
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(state_.step_label_edit);
  EXPECT_EQ(field->text(), state_.doc.layers()[0].layer.content().text);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::props
