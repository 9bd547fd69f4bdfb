#include "vexil_ui/windows/screenshots/window_picker/hover.h"

#include <gtest/gtest.h>

#include <variant>

#include "vexil_ui/testing/window_sources.h"

namespace {

using namespace vexil_ui::windows::screenshots::window_picker;
using vexil_capture::ElementChain;
using vexil_capture::Point;
constexpr auto win = vexil_ui::testing::listed_window;

TEST(WindowPickerHover, TinyControlsAreCapturedAsTwoByTwo) {
  const auto a = element_area({10.5, -3.5, 1.4, 0.6});
  EXPECT_EQ(a.x, 11);
  EXPECT_EQ(a.y, -4);
  EXPECT_EQ(a.width, 2u);
  EXPECT_EQ(a.height, 2u);
  HoverModel model;
  model.element = Rect{10.5, -3.5, 1.4, 0.6};
  const auto target = model.target(std::nullopt);
  ASSERT_TRUE(target);
  EXPECT_TRUE(std::holds_alternative<vexil_capture::CaptureTarget::Area>(target->target.value));
  EXPECT_EQ(target->rect.width, 2u);
}

TEST(WindowPickerHover, ScrollSteps) {
  ScrollSteps s;
  EXPECT_EQ(s.pixels(5), std::nullopt);
  EXPECT_EQ(s.pixels(5), std::nullopt);
  EXPECT_EQ(s.pixels(5), Step::Outward);
  EXPECT_EQ(s.accum(), 0);
  EXPECT_EQ(s.pixels(5), std::nullopt);
  EXPECT_EQ(s.pixels(-5), std::nullopt);  // a reversal restarts
  EXPECT_EQ(s.pixels(-5), std::nullopt);
  EXPECT_EQ(s.pixels(-5), Step::Inward);
  EXPECT_EQ(s.pixels(0.2f), std::nullopt);
  EXPECT_EQ(s.lines(0.05f), std::nullopt);
  EXPECT_EQ(s.lines(1), Step::Outward);
  EXPECT_EQ(s.lines(-1), Step::Inward);
}

struct AxFake {
  int calls = 0;
  ElementChain chain{{Rect{10, 10, 20, 10}, Rect{0, 0, 100, 50}, Rect{0, 0, 400, 300}}, 1};
  ChainLookup lookup() {
    return [this](int32_t, uint64_t, const Rect&, double, double) {
      ++calls;
      return std::optional(chain);
    };
  }
};

TEST(WindowPickerHover, ShiftTwiceOnOnePointAsksOnce) {
  AxFake ax;
  HoverModel model;
  model.windows = {win(7, 0, 0, 400, 300, 0)};
  EXPECT_TRUE(model.refresh(std::nullopt, Point{20.2, 15.7}, true, true, ax.lookup()));
  EXPECT_EQ(model.element, (Rect{0, 0, 100, 50}));
  EXPECT_FALSE(model.refresh(std::nullopt, Point{20.9, 15.1}, true, true, ax.lookup()));
  EXPECT_EQ(ax.calls, 1);
  // Releasing Shift keeps the control; moving to another window leaves element mode.
  EXPECT_TRUE(model.refresh(std::nullopt, Point{20, 15}, false, true, ax.lookup()));
  EXPECT_TRUE(model.element);
  EXPECT_TRUE(model.refresh(std::nullopt, Point{900, 900}, false, true, ax.lookup()));
  EXPECT_FALSE(model.element);
  // Untrusted: never asked.
  model.refresh(std::nullopt, Point{20, 15}, true, false, ax.lookup());
  EXPECT_EQ(ax.calls, 1);
  // A late answer for an old probe is dropped.
  EXPECT_FALSE(model.apply_chain(Probe{1, 1, 7}, ax.chain));
}

TEST(WindowPickerHover, WheelWalksTheChainAndLeavesPastTheOutermost) {
  AxFake ax;
  HoverModel model;
  model.windows = {win(7, 0, 0, 400, 300, 0)};
  model.refresh(std::nullopt, Point{20, 15}, false, true, ax.lookup());
  EXPECT_TRUE(model.step(Step::Outward, Point{20, 15}, ax.lookup()));  // enters at the default
  EXPECT_EQ(model.chain_level, 1u);
  EXPECT_TRUE(model.step(Step::Inward, Point{20, 15}, ax.lookup()));
  EXPECT_EQ(model.element, (Rect{10, 10, 20, 10}));
  EXPECT_FALSE(model.step(Step::Inward, Point{20, 15}, ax.lookup()));
  model.step(Step::Outward, Point{20, 15}, ax.lookup());
  model.step(Step::Outward, Point{20, 15}, ax.lookup());
  EXPECT_EQ(model.chain_level, 2u);
  EXPECT_TRUE(model.step(Step::Outward, Point{20, 15}, ax.lookup()));  // back to window mode
  EXPECT_FALSE(model.element);
  EXPECT_TRUE(model.element_chain.empty());
  EXPECT_TRUE(model.step(Step::Outward, Point{20, 15}, ax.lookup()));
  EXPECT_EQ(model.chain_level, 1u);
}

TEST(WindowPickerHover, HintKeys) {
  HoverModel model;
  EXPECT_EQ(hint_key(model, true), "shot-picker-no-windows");
  model.windows = {win(7, 0, 0, 400, 300, 0)};
  EXPECT_EQ(hint_key(model, false), "shot-picker-window-hint");
  model.shift_down = true;
  EXPECT_EQ(hint_key(model, false), "shot-picker-window-element-a11y");
  model.shift_down = false;
  EXPECT_EQ(hint_key(model, false), "shot-picker-window-hint");
  model.element = Rect{0, 0, 5, 5};
  EXPECT_EQ(hint_key(model, true), "shot-picker-window-element-hint");
  model.element_requested = true;
  EXPECT_EQ(hint_key(model, false), "shot-picker-window-element-a11y");
}

TEST(WindowPickerHover, TargetPrefersTheWindowUnderThePointer) {
  HoverModel model;
  model.windows = {win(1, 10.6, 20.4, 300, 200, 0), win(2, 0, 0, 50, 50, 1)};
  model.hovered = 2;
  auto t = model.target(1u);
  ASSERT_TRUE(t);
  EXPECT_EQ(std::get<vexil_capture::CaptureTarget::Window>(t->target.value).id, 1u);
  EXPECT_EQ(t->rect.x, 11);
  EXPECT_EQ(t->rect.y, 20);
  EXPECT_EQ(
      std::get<vexil_capture::CaptureTarget::Window>(model.target(std::nullopt)->target.value).id,
      2u);
  model.hovered.reset();
  EXPECT_FALSE(model.target(std::nullopt));
}

}  // namespace
