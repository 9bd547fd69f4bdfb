// What a picker panel paints over a flat still (offscreen): the dim outside the selection, the
// tint inside, the plain dim without a selection, and the hand-over on release.
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {
namespace view_test {

constexpr int kW = 800, kH = 600;

Still flat_still(uint8_t r, uint8_t g, uint8_t b) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = b;
    (*pixels)[i + 1] = g;
    (*pixels)[i + 2] = r;
    (*pixels)[i + 3] = 255;
  }
  return Still{pixels, kW, kH, 1};
}

void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

class PickerPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    PickerState state;
    state.still = flat_still(200, 120, 40);
    view_ = std::make_unique<ShotAreaPickerView>(nullptr, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
  }
  QImage grab() { return view_->grab().toImage(); }
  void drag(QPointF from, QPointF to, bool release) {
    send_mouse(*view_, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(*view_, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    if (release) send_mouse(*view_, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  std::unique_ptr<ShotAreaPickerView> view_;
};

void expect_near(QRgb pixel, int r, int g, int b, const char* where) {
  EXPECT_NEAR(qRed(pixel), r, 1) << where;
  EXPECT_NEAR(qGreen(pixel), g, 1) << where;
  EXPECT_NEAR(qBlue(pixel), b, 1) << where;
}

TEST_F(PickerPaint, DimOutsideTintInsidePlainWithoutSelection) {
  expect_near(grab().pixel(400, 300), 120, 72, 24, "no selection");
  drag({100, 100}, {500, 400}, false);
  const QImage image = grab();
  expect_near(image.pixel(50, 500), 80, 48, 16, "outside");
  expect_near(image.pixel(700, 200), 80, 48, 16, "right band");
  expect_near(image.pixel(300, 250), 189, 122, 62, "inside");
  // The 2-point accent frame.
  expect_near(image.pixel(100, 250), 0x9B, 0x8C, 0xFF, "frame");
  // The label's pill sits 26 above the selection.
  expect_near(image.pixel(104, 84), 0x13, 0x13, 0x18, "label");
}

// A repaint of a few rectangles (tall strips across the frame's edges, the label, the loupe)
// gives exactly the pixels of a whole paint there, over a still whose every pixel differs, and
// leaves the rest alone.
TEST_F(PickerPaint, APartialRepaintMatchesTheWholePaint) {
  PickerState state;
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4);
  for (size_t i = 0; i < pixels->size(); i += 4) {
    (*pixels)[i] = uint8_t(i / 4 % 251);
    (*pixels)[i + 1] = uint8_t(i / 4 / kW % 241);
    (*pixels)[i + 2] = uint8_t(i / 4 % 13 * 19);
    (*pixels)[i + 3] = 255;
  }
  state.still = Still{pixels, kW, kH, 1};
  view_ = std::make_unique<ShotAreaPickerView>(nullptr, std::move(state));
  view_->setAttribute(Qt::WA_DeleteOnClose, false);
  view_->resize(kW, kH);
  drag({120, 110}, {530, 420}, false);
  const QImage whole = grab();

  QImage partial(kW, kH, whole.format());
  partial.fill(Qt::magenta);
  QRegion region;
  region += QRect(525, 0, 9, kH);       // the right edge, top to bottom
  region += QRect(0, 415, kW, 10);      // the bottom edge, across
  region += QRect(100, 60, 140, 70);    // the label
  region += QRect(500, 380, 260, 200);  // the loupe
  region += QRect(300, 200, 3, 150);    // inside the tint
  view_->render(&partial, QPoint(), region);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const QRgb want =
          region.contains(QPoint(x, y)) ? whole.pixel(x, y) : QColor(Qt::magenta).rgb();
      if (partial.pixel(x, y) != want) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << partial.pixel(x, y)
                      << ", expected " << want;
        return;
      }
    }
}

TEST_F(PickerPaint, ReleaseHandsOverTheAreaAndItsCrop) {
  std::optional<Handover> got;
  view_->on_handover = [&](Handover h) { got = std::move(h); };
  drag({100, 100}, {500, 400}, true);
  EXPECT_FALSE(view_->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return got.has_value(); }));
  EXPECT_EQ(got->area, (Area{100, 100, 400, 300}));
  ASSERT_TRUE(got->crop);
  EXPECT_EQ(got->crop->width, 400u);
  EXPECT_EQ(got->crop->height, 300u);
  EXPECT_EQ(got->crop->bgra[2], 200);
}

TEST_F(PickerPaint, TinyDragHandsOverNothingAndEscapeAsksTheMonitorsToCancel) {
  bool handed = false, dismissed = false;
  view_->on_handover = [&](Handover) { handed = true; };
  view_->on_dismiss = [&] { dismissed = true; };
  drag({100, 100}, {107, 300}, true);
  vexil_ui::testing::settle();
  EXPECT_FALSE(handed);
  // Without the monitors Escape only redraws; with them the watch is asked to cancel.
  QTest::keyClick(view_.get(), Qt::Key_Escape);
  vexil_ui::testing::settle();
  EXPECT_FALSE(dismissed);
  picker_monitors::key_chain().armed.store(true);
  QTest::keyClick(view_.get(), Qt::Key_Escape);
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  picker_monitors::key_chain().armed.store(false);
  EXPECT_FALSE(handed);
}

TEST_F(PickerPaint, RightClickDismisses) {
  bool dismissed = false;
  view_->on_dismiss = [&] { dismissed = true; };
  send_mouse(*view_, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return dismissed; }));
}

TEST(PickerPaintChip, ChipShowsTheColourUnderThePointer) {
  testing::qt_app();
  PickerState state;
  state.still = flat_still(200, 120, 40);
  state.anchor = PointF{100, 200};
  state.cursor = PointF{500, 400};
  state.settled = true;
  state.annotation_on = true;
  state.pointer = PointF{300, 300};
  ShotAreaPickerView view(nullptr, state);
  view.setAttribute(Qt::WA_DeleteOnClose, false);
  view.resize(kW, kH);
  const QImage image = view.grab().toImage();
  const panel::Item* chip = nullptr;
  const auto items = panel::layout(view.picker(), kW, kH);
  for (const panel::Item& item : items)
    if (item.id == panel::ItemId::ColourChip) chip = &item;
  ASSERT_NE(chip, nullptr);
  // The swatch's middle holds the still's colour at full strength, undimmed.
  expect_near(image.pixel(int(chip->rect.x + 6 + panel::kChipSwatch / 2), int(chip->rect.y + 12)),
              200, 120, 40, "swatch");
  // The chip's fill is the surface colour, over the dim band above the selection.
  expect_near(image.pixel(int(chip->key_cap.x - 2), int(chip->rect.y + 2)), 0x13, 0x13, 0x18,
              "chip fill");
}

TEST(PickerPaintChip, PendingRectangleOpensAsTheSelection) {
  testing::qt_app();
  PickerState state;
  state.still = flat_still(200, 120, 40);
  state.origin_x = 1000;
  state.pending_rect = state::PendingRect{1100, 100, 400, 300, false, false};
  ShotAreaPickerView view(nullptr, state);
  view.setAttribute(Qt::WA_DeleteOnClose, false);
  view.resize(kW, kH);
  const QImage image = view.grab().toImage();
  EXPECT_FALSE(view.picker().pending_rect);
  EXPECT_TRUE(view.picker().settled);
  expect_near(image.pixel(300, 250), 189, 122, 62, "inside");
  expect_near(image.pixel(50, 500), 80, 48, 16, "outside");
}

}  // namespace view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
