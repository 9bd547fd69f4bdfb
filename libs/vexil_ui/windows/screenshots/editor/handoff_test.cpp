// Shots carried between windows keep their original and whether their look is drawn in: a pin's
// Edit and a card's Annotate open the editor on the original under the look once (with no
// original, on the shot as it is and with no second look), and the editor's Pin gives the pin the
// unedited picture as its original while the pin's Edit opens the drawing it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <memory>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/testing/editor_opening.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/card/opener.h"
#include "vexil_ui/windows/screenshots/card/shot_overlay_view.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

Shot filled(uint32_t w, uint32_t h, uint8_t value) {
  Shot s;
  s.width = w;
  s.height = h;
  s.rect = {100, 100, double(w), double(h)};
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, value);
  return s;
}

// A shot with its look drawn in (40 x 30 of 0xC0), with or without its plain 20 x 10 original.
Shot baked_shot(bool with_original) {
  Shot s = filled(40, 30, 0xC0);
  s.baked = true;
  s.mode = vexil_app::screenshot::ShotCaptureMode::Window;
  if (with_original) s.unbaked = std::make_shared<const Shot>(filled(20, 10, 0x30));
  return s;
}

class EditorHandOff : public testing::EditorOpeningTest {
 protected:
  void SetUp() override {
    EditorOpeningTest::SetUp();
    previous_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
    // A look with a background: an editor that wrongly applies it to a baked shot shows it.
    OpeningLook look;
    look.bg = vexil_app::shot_package::BackgroundStyle{};
    open_services().look = [look] { return look; };
    open_services().start_renderer = nullptr;
  }
  void TearDown() override {
    for (auto& pin : app_->shot_pins)
      if (!pin.isNull()) delete pin.data();
    app_->shot_pins.clear();
    for (auto& card : app_->shot_overlays)
      if (!card.isNull()) delete card.data();
    app_->shot_overlays.clear();
    flow::install_capture_flow(std::move(previous_));
    EditorOpeningTest::TearDown();
  }
  ShotAnnotateView* next_editor() {
    if (!QTest::qWaitFor([&] { return !app_->annotate_windows.empty(); }, 5000)) return nullptr;
    return qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
  }
  pin::ShotPinView* next_pin() {
    if (!QTest::qWaitFor([&] { return !app_->shot_pins.empty(); }, 5000)) return nullptr;
    return qobject_cast<pin::ShotPinView*>(app_->shot_pins.back().data());
  }

  std::unique_ptr<flow::CaptureFlow> previous_;
};

TEST_F(EditorHandOff, PinEditAndCardAnnotateOpenTheOriginalUnderOneLook) {
  enum class From { PinEdit, CardAnnotate };
  struct Case {
    const char* name;
    From from;
    bool with_original;
  };
  for (const Case c : {Case{"pin edit, original", From::PinEdit, true},
                       Case{"pin edit, baked only", From::PinEdit, false},
                       Case{"card annotate, original", From::CardAnnotate, true},
                       Case{"card annotate, baked only", From::CardAnnotate, false}}) {
    SCOPED_TRACE(c.name);
    const Shot shot = baked_shot(c.with_original);
    if (c.from == From::PinEdit) {
      pin::open_shot_pin(*app_, shot);
      pin::ShotPinView* pin = next_pin();
      ASSERT_NE(pin, nullptr);
      pin->edit();
    } else {
      QPointer<card::ShotOverlayView> card(card::open_shot_overlay(*app_, shot));
      ASSERT_FALSE(card.isNull());
      card->annotate();
    }
    ShotAnnotateView* editor = next_editor();
    ASSERT_NE(editor, nullptr);
    const Shot& want = c.with_original ? *shot.unbaked : shot;
    const Shot& got = editor->record().image;
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    ASSERT_TRUE(got.pixels);
    EXPECT_EQ(*got.pixels, *want.pixels);
    // The look is drawn over the original once; a shot without one already carries it.
    EXPECT_EQ(editor->record().background.has_value(), c.with_original);
    delete editor;
    app_->annotate_windows.clear();
  }
}

TEST_F(EditorHandOff, TheEditorsPinKeepsTheUneditedPictureAsItsOriginal) {
  open_services().look = [] { return OpeningLook{}; };
  open_for_image(*app_, filled(40, 30, 0x50));
  ShotAnnotateView* editor = next_editor();
  ASSERT_NE(editor, nullptr);
  const Shot source = editor->record().image;
  // A drawing: a filled box over the middle.
  vexil_app::shot_annotate::ShotLayer box;
  box.mode = vexil_app::overlay::OverlayMode::box;
  box.layer = vexil_app::overlay::OverlayLayer::for_mode(vexil_app::overlay::OverlayMode::box);
  box.layer.center = {0.5f, 0.5f};
  box.layer.size = 0.5f;
  box.layer.opacity = 1;
  box.layer.color = vexil_app::overlay::OverlayColor{0xFF0000};
  editor->record().doc.layers_mut().push_back(box);
  editor->sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->picture_composed(); }));
  editor->pin();
  pin::ShotPinView* pin = next_pin();
  ASSERT_NE(pin, nullptr);
  // "Copy Original" and "Save Original As…" have a picture to give.
  ASSERT_TRUE(pin->shot().original.has_value());
  EXPECT_EQ(pin->shot().original->width, source.width);
  EXPECT_EQ(pin->shot().original->pixels, source.pixels);
  EXPECT_TRUE(pin->shot().baked);

  // Its Edit opens what the pin shows, the drawing in it, with no look over it: the original
  // lacks the drawing.
  const Pixels shown = pin->shot().pixels;
  open_services().look = [] {
    OpeningLook look;
    look.bg = vexil_app::shot_package::BackgroundStyle{};
    return look;
  };
  app_->annotate_windows.clear();
  pin->edit();
  ShotAnnotateView* again = next_editor();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->record().image.pixels);
  EXPECT_EQ(*again->record().image.pixels, *shown);
  EXPECT_FALSE(again->record().background.has_value());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor
