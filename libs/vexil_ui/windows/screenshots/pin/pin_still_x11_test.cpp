// Stills taken with pins open, on a real X server with its window manager: the pins stay on the
// screen while the still is read, and its picture holds what lies under them.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/screenshots/pin/shot_pin_view.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace {

using namespace vexil_ui;
namespace vt = vexil_ui::testing;
using vexil_ui::testing::wait_for;
using windows::screenshots::pin::ShotPinView;

constexpr uint32_t kPin = 0x12EE34, kUnder = 0x707070, kMenu = 0xC000C0;

// A picture of one colour (BGRA).
vexil_app::shot_delivery::ShotImage plain_shot(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(kPin);
    px[i + 1] = uint8_t(kPin >> 8);
    px[i + 2] = uint8_t(kPin >> 16);
    px[i + 3] = 255;
  }
  vexil_app::shot_delivery::ShotImage shot;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {0, 0, double(w), double(h)};
  return shot;
}

// Another program's connection to the server: its windows, and the structure events it sees.
class OtherProgram {
 public:
  OtherProgram() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~OtherProgram() { xcb_disconnect(c_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // A window of one colour over `r`: a menu (override-redirect, over every window) or a
  // managed window the manager places, under the pins (which stay above).
  void open_window(const QRect& r, uint32_t colour, bool menu) {
    const xcb_window_t w = xcb_generate_id(c_);
    const uint32_t values[] = {colour, menu ? 1u : 0u};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, int16_t(r.x()), int16_t(r.y()),
                      uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (!menu) {
      // Placed where it asks to be (USPosition, USSize), not where the manager finds room.
      const uint32_t hints[18] = {1 | 2, uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()),
                                  uint32_t(r.height())};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                          XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }
    xcb_map_window(c_, w);
    xcb_flush(c_);
    windows_.push_back(w);
  }
  void close_windows() {
    for (xcb_window_t w : windows_) xcb_destroy_window(c_, w);
    windows_.clear();
    xcb_flush(c_);
  }
  // From now on the unmaps of the root's children (the manager's frames) and of `clients` are
  // seen too; what was seen before is dropped.
  void watch_unmaps(const std::vector<xcb_window_t>& clients) {
    const uint32_t children = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &children);
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : clients)
      xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &structure);
    unmapped();
  }
  // The windows unmapped since the last look, once the server has handled what came before.
  std::set<xcb_window_t> unmapped() {
    sync();
    std::set<xcb_window_t> out;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      if ((ev->response_type & 0x7f) == XCB_UNMAP_NOTIFY)
        out.insert(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
      std::free(ev);
    }
    return out;
  }
  // The top-level window (a manager's frame, or the window itself) that holds `w`.
  xcb_window_t top_level(xcb_window_t w) {
    while (true) {
      std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr), &std::free);
      if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return w;
      w = tree->parent;
    }
  }

 private:
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<xcb_window_t> windows_;
};

class PinStillX11 : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::x11_qt_app(); }
  void TearDown() override {
    for (auto& pin : app_->shot_pins)
      if (!pin.isNull()) pin->close();
    vt::run_for(50);
  }
  bool pins_up() {
    return std::all_of(app_->shot_pins.begin(), app_->shot_pins.end(), [](const auto& pin) {
      auto* view = qobject_cast<ShotPinView*>(pin.data());
      return view != nullptr && view->painted() && x11::window_is_visible(view);
    });
  }
  vexil_ui::testing::ScopedAppState app_;
};

// A still over open pins holds what lies under them, never the pins, and the pins stay on the
// screen while it is taken: not one of them or of their frames is unmapped, and they show there
// while the still is held. Its picture is what
// the screen shows once the pins are closed: over the desktop, over another program's window,
// and with another program's menu over them (whose picture may not be drawn yet: the grab draws
// the pins off the screen for itself there, still without unmapping them).
TEST_F(PinStillX11, AStillLeavesOpenPinsOnTheScreenAndHoldsWhatLiesUnderThem) {
  constexpr size_t kPins = 6;
  for (size_t i = 0; i < kPins; ++i) {
    windows::screenshots::pin::open_shot_pin(*app_, plain_shot(320, 180));
    ASSERT_TRUE(wait_for([&] { return app_->shot_pins.size() == i + 1; }));
  }
  ASSERT_TRUE(wait_for([&] { return pins_up(); }));
  QRect spread;
  std::vector<xcb_window_t> clients;
  for (auto& pin : app_->shot_pins) {
    spread |= pin->frameGeometry();
    clients.push_back(xcb_window_t(pin->winId()));
  }
  const QRect area = spread.adjusted(-30, -30, 30, 30);
  OtherProgram other;

  struct Case {
    const char* name;
    bool window_under, menu_over;
  };
  for (const Case& c :
       {Case{"over the desktop", false, false}, Case{"over another program's window", true, false},
        Case{"under another program's menu", true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.window_under) other.open_window(area.adjusted(-40, -40, 40, 40), kUnder, false);
    const QRect menu(spread.center().x() - 60, spread.y() + 20, 120, 200);
    if (c.menu_over) other.open_window(menu, kMenu, true);
    ASSERT_TRUE(wait_for([&] {
      const std::vector<uint32_t> now = vt::root_pixels(area);
      const bool under = !c.window_under || std::count(now.begin(), now.end(), kUnder) > 0;
      const bool over = !c.menu_over || std::count(now.begin(), now.end(), kMenu) > 0;
      return under && over && pins_up();
    }));

    std::vector<xcb_window_t> watched = clients;
    for (xcb_window_t w : clients) watched.push_back(other.top_level(w));
    other.watch_unmaps(clients);
    std::vector<uint32_t> still;
    {
      windows::StillExclusion guard = windows::hide_excluded_for_still();
      EXPECT_EQ(guard.hidden_count(), int(kPins));
      still = vt::grab_still(area);
      // Still held, the topmost pin shows on the screen: nothing took it off for the still.
      const QRect top = app_->shot_pins.back()->frameGeometry();
      const std::vector<uint32_t> shown = vt::root_pixels(top.adjusted(20, 40, -20, -20));
      EXPECT_GT(std::count(shown.begin(), shown.end(), kPin), 0);
    }
    const std::set<xcb_window_t> unmapped = other.unmapped();
    for (xcb_window_t w : watched) EXPECT_EQ(unmapped.count(w), 0u) << "window " << w;
    ASSERT_EQ(still.size(), size_t(area.width()) * size_t(area.height()));
    EXPECT_EQ(std::count(still.begin(), still.end(), kPin), 0);
    if (c.menu_over) {
      EXPECT_GT(std::count(still.begin(), still.end(), kMenu), 0);
    }

    // What the screen shows without the pins.
    for (auto& pin : app_->shot_pins) pin->hide();
    std::vector<uint32_t> bare;
    EXPECT_TRUE(wait_for([&] {
      bare = vt::root_pixels(area);
      return std::count(bare.begin(), bare.end(), kPin) == 0;
    }));
    vt::run_for(100);  // what lay under them is drawn again
    bare = vt::root_pixels(area);
    EXPECT_TRUE(still == bare) << std::count_if(still.begin(), still.end(), [&](const uint32_t& p) {
      return p != bare[size_t(&p - still.data())];
    }) << " pixels differ";
    for (auto& pin : app_->shot_pins) pin->show();
    other.close_windows();
    ASSERT_TRUE(wait_for([&] { return pins_up(); }));
  }
}

}  // namespace
