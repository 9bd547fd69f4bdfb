// The area picker in scrolling mode (offscreen): the release locks the area, the picker stays
// and the scrolling bar opens once for the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace {

namespace vt = vexil_ui::testing;
using namespace vexil_ui;
using namespace vexil_ui::windows::screenshots::area_picker;

constexpr int kW = 800, kH = 600;

Still grey_still() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4, 0x70);
  return Still{pixels, kW, kH, 1};
}

void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

const panel::Item* find(const std::vector<panel::Item>& items, panel::ItemId id) {
  for (const panel::Item& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

TEST(ScrollingPicker, AReleaseLocksTheAreaAndOpensTheBarOnce) {
  vt::qt_app();
  vt::ScopedAppState app;
  vt::ScopedCaptureFlow flow;
  PickerState state;
  state.mode = flow::ShotPickerMode::Scrolling;
  state.still = grey_still();
  QPointer<ShotAreaPickerView> view = new ShotAreaPickerView(&*app, std::move(state));
  view->setAttribute(Qt::WA_DeleteOnClose, false);
  view->resize(kW, kH);
  view->on_handover = [a = &*app](Handover h) { hand_over(*a, std::move(h)); };
  app->shot_area_pickers.emplace_back(view.data());

  send_mouse(*view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view, QEvent::MouseMove, {500, 400}, Qt::NoButton, Qt::LeftButton);
  send_mouse(*view, QEvent::MouseButtonRelease, {500, 400}, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
  vt::settle();
  EXPECT_EQ(flow.calls(),
            std::vector<std::string>{"open_shot_scroller_ex area 100 100 400 300 0 0"});

  ASSERT_FALSE(view.isNull());
  PickerState& s = view->picker_state();
  EXPECT_TRUE(s.scroll_locked);
  EXPECT_FALSE(s.closing);
  EXPECT_FALSE(app->shot_area_pickers.empty());
  s.pointer = PointF{150, 150};
  const auto items = panel::layout(s, kW, kH, std::chrono::steady_clock::now());
  const panel::Item* hint = find(items, panel::ItemId::ScrollHint);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text, i18n::manager::lookup_message("shot-picker-scroll-locked"));
  EXPECT_EQ(find(items, panel::ItemId::Loupe), nullptr);
  EXPECT_NE(find(items, panel::ItemId::Frame), nullptr);

  // Presses and drags change nothing while the area is locked; no second bar opens.
  send_mouse(*view, QEvent::MouseButtonPress, {600, 500}, Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view, QEvent::MouseMove, {700, 550}, Qt::NoButton, Qt::LeftButton);
  send_mouse(*view, QEvent::MouseButtonRelease, {700, 550}, Qt::LeftButton, Qt::NoButton);
  vt::settle();
  EXPECT_EQ(*selection_rect(s), (RectF{100, 100, 400, 300}));
  EXPECT_EQ(flow.calls().size(), 1u);
  delete view.data();
  app->shot_area_pickers.clear();
}

TEST(ScrollingPicker, PressesDoNothingWhileABarIsOpen) {
  vt::qt_app();
  vt::ScopedAppState app;
  PickerState state;
  state.mode = flow::ShotPickerMode::Scrolling;
  state.still = grey_still();
  ShotAreaPickerView view(&*app, std::move(state));
  view.resize(kW, kH);
  QWidget bar;
  app->shot_scroll_bar = &bar;
  send_mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(view.picker_state().dragging);
  EXPECT_FALSE(view.picker_state().anchor);
  app->shot_scroll_bar.clear();
}

}  // namespace
