// The still guard under a window manager slow to map a window: the interface thread leaves the
// window to the grab and goes on; the grab, on its own thread, takes the window off once the
// manager has mapped it and waits for the manager's frame to go.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace {
namespace slow_manager_test {  // named apart from the helpers of the other files of its batch

using vexil_ui::testing::grab_still;
using vexil_ui::testing::wait_for;

constexpr uint32_t kDesk = 0x1E64C8;
constexpr uint32_t kFrame = 0xE0A020;
constexpr int kBorder = 20;

template <class T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// A window manager that maps a window only when told to (`map_asked`), in a frame of its own
// colour, and takes the frame away when the window withdraws. It runs on a connection of its own,
// driven by the test's thread (`handle_events`). None when another manager holds the root.
class SlowManager {
 public:
  SlowManager() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Owned<xcb_generic_error_t> error(
        xcb_request_check(
            c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    running_ = error == nullptr;
    if (!running_) return;
    // EWMH: a window named on the root and on itself says that a manager runs.
    check_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, check_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (xcb_window_t w : {root_, check_})
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, supporting(), XCB_ATOM_WINDOW, 32, 1,
                          &check_);
    sync();
  }
  ~SlowManager() {
    if (running_) xcb_delete_property(c_, root_, supporting());
    sync();
    xcb_disconnect(c_);
  }
  SlowManager(const SlowManager&) = delete;
  SlowManager& operator=(const SlowManager&) = delete;

  bool running() const { return running_; }

  // Keeps the map requests, lets go of a window that withdraws, and places and sizes windows
  // out of a frame as they ask.
  void handle_events() {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      switch (ev->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
          asked_.push_back(reinterpret_cast<xcb_map_request_event_t*>(ev)->window);
          break;
        case XCB_CONFIGURE_REQUEST:
          configure(*reinterpret_cast<xcb_configure_request_event_t*>(ev));
          break;
        case XCB_UNMAP_NOTIFY:
          let_go(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
          break;
        default:
          break;
      }
      std::free(ev);
    }
    xcb_flush(c_);
  }

  bool asked_to_map(xcb_window_t w) const {
    return std::find(asked_.begin(), asked_.end(), w) != asked_.end();
  }

  // Maps the windows asked for, each in a frame `kBorder` pixels wider on every side.
  void map_asked() {
    for (xcb_window_t w : asked_) {
      if (frames_.count(w) > 0) continue;
      Owned<xcb_get_geometry_reply_t> geo(
          xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr), &std::free);
      if (!geo) continue;
      const xcb_window_t frame = xcb_generate_id(c_);
      const uint32_t values[] = {kFrame, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
      xcb_create_window(
          c_, XCB_COPY_FROM_PARENT, frame, root_, static_cast<int16_t>(geo->x - kBorder),
          static_cast<int16_t>(geo->y - kBorder), static_cast<uint16_t>(geo->width + 2 * kBorder),
          static_cast<uint16_t>(geo->height + 2 * kBorder), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
      xcb_change_save_set(c_, XCB_SET_MODE_INSERT, w);
      xcb_reparent_window(c_, w, frame, kBorder, kBorder);
      xcb_map_window(c_, w);
      xcb_map_window(c_, frame);
      frames_[w] = frame;
    }
    asked_.clear();
    sync();
  }

 private:
  xcb_atom_t supporting() {
    constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    Owned<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof kName - 1, kName), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  void configure(const xcb_configure_request_event_t& e) {
    if (frames_.count(e.window) > 0) return;  // framed windows keep their place
    std::vector<uint32_t> values;
    const uint16_t mask = e.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                          XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
    if (mask & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<uint32_t>(e.x));
    if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<uint32_t>(e.y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(e.width);
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(e.height);
    xcb_configure_window(c_, e.window, mask, values.data());
  }

  // The window withdrew: its frame leaves the screen and it goes back to the root.
  void let_go(xcb_window_t w) {
    const auto framed = frames_.find(w);
    if (framed == frames_.end()) return;
    Owned<xcb_get_geometry_reply_t> geo(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, framed->second), nullptr), &std::free);
    xcb_unmap_window(c_, framed->second);
    xcb_reparent_window(c_, w, root_, static_cast<int16_t>(geo ? geo->x + kBorder : 0),
                        static_cast<int16_t>(geo ? geo->y + kBorder : 0));
    xcb_change_save_set(c_, XCB_SET_MODE_DELETE, w);
    xcb_destroy_window(c_, framed->second);
    frames_.erase(framed);
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t check_ = XCB_WINDOW_NONE;
  bool running_ = false;
  std::vector<xcb_window_t> asked_;
  std::map<xcb_window_t, xcb_window_t> frames_;  // window -> its frame
};

// A plain window of the desk's colour under the bar, out of the manager's hands.
class Desk {
 public:
  explicit Desk(const QRect& r) : c_(xcb_connect(nullptr, nullptr)), id_(xcb_generate_id(c_)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const uint32_t values[] = {kDesk, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, root, static_cast<int16_t>(r.x()),
                      static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                      static_cast<uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, id_);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~Desk() { xcb_disconnect(c_); }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

 private:
  xcb_connection_t* c_;
  xcb_window_t id_;
};

long desk_pixels(const std::vector<uint32_t>& still) {
  return std::count(still.begin(), still.end(), kDesk);
}

class SlowManagerX11 : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::x11_qt_app(); }
  vexil_ui::testing::ScopedAppState app_;
};

TEST_F(SlowManagerX11, TheGuardLeavesAWindowTheManagerHasYetToMapToTheGrab) {
  SlowManager manager;
  if (!manager.running()) GTEST_SKIP() << "another window manager holds the root";
  const QRect desk(200, 200, 600, 260);
  Desk under(desk);
  QWidget bar;
  bar.setWindowTitle(QStringLiteral("Glimmet Capture Bar"));
  bar.setGeometry(300, 300, 400, 60);
  bar.show();
  const auto bar_id = static_cast<xcb_window_t>(bar.winId());
  ASSERT_TRUE(wait_for([&] {
    manager.handle_events();
    return manager.asked_to_map(bar_id);
  }));

  vexil_ui::windows::StillExclusion guard = vexil_ui::windows::hide_excluded_for_still();
  // Back while the map is still the manager's: nothing on this thread waited for it.
  ASSERT_EQ(guard.hidden_count(), 1);
  EXPECT_TRUE(vexil_ui::x11::map_pending(&bar));
  // The manager, run by this thread's event loop, maps the bar in its frame while the grab waits;
  // the grab takes the bar off, and waits for the manager to take its frame away.
  bool mapped_while_grab_waited = false;
  const std::vector<uint32_t> still = grab_still(desk, [&] {
    manager.handle_events();
    if (mapped_while_grab_waited) return;
    manager.map_asked();
    mapped_while_grab_waited = true;
  });
  EXPECT_TRUE(mapped_while_grab_waited);
  ASSERT_FALSE(still.empty());
  EXPECT_EQ(desk_pixels(still), static_cast<long>(still.size())) << "neither the bar nor its frame";
  EXPECT_FALSE(vexil_ui::x11::window_mapped(&bar)) << "taken off by the grab";

  // Released: asked to be mapped again; a guard that ends before any grab leaves the pending
  // window to the manager, and later grabs leave it be.
  guard.release();
  {
    vexil_ui::windows::StillExclusion again = vexil_ui::windows::hide_excluded_for_still();
    EXPECT_EQ(again.hidden_count(), 1);
  }
  ASSERT_TRUE(wait_for([&] {
    manager.handle_events();
    manager.map_asked();
    return vexil_ui::x11::window_is_visible(&bar);
  }));
  const std::vector<uint32_t> later = grab_still(desk, [&] { manager.handle_events(); });
  EXPECT_LT(desk_pixels(later), static_cast<long>(later.size())) << "the bar shows";
  EXPECT_TRUE(vexil_ui::x11::window_is_visible(&bar));
}

}  // namespace slow_manager_test
}  // namespace
