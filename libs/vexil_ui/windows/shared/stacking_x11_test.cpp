// Our windows taken off the screen for a still or a picker come back where they were stacked,
// also among other programs' windows: one above and one below ours stay so.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/x11/win.h"

namespace {
namespace stacking_x11_test {

using vexil_ui::testing::wait_for;

// Another program: its own connection and managed windows of its own.
class Program {
 public:
  Program() : fx_(vexil_capture::testing::X11Fixture::open()) {
    if (fx_) c_ = fx_->conn().raw();
  }
  bool ok() const { return c_ != nullptr; }

  xcb_window_t open_window(const QRect& r, const std::string& title) {
    const xcb_window_t w = xcb_generate_id(c_);
    const uint32_t values[] = {0x808080};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), static_cast<int16_t>(r.x()),
                      static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                      static_cast<uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(c_, w);
    fx_->sync();
    return w;
  }

  void close_window(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    fx_->sync();
  }

  // The stacking, bottom to top: the manager's list of its clients, else the root's children.
  std::vector<xcb_window_t> stacking() {
    if (fx_->window_manager_running()) {
      const std::vector<uint32_t> ids = fx_->conn().u32_list(root(), "_NET_CLIENT_LIST_STACKING");
      return {ids.begin(), ids.end()};
    }
    return root_children();
  }

  // `windows` in the order they are stacked now (those not on the screen left out).
  std::vector<xcb_window_t> order_of(const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> order;
    for (xcb_window_t w : stacking())
      if (std::find(windows.begin(), windows.end(), w) != windows.end()) order.push_back(w);
    return order;
  }

  // `windows` in the order the server stacks the root's children holding them (their frames
  // under a manager), bottom to top.
  std::vector<xcb_window_t> server_order_of(const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> tops;
    for (xcb_window_t w : windows) tops.push_back(fx_->frame_of(w));
    std::vector<xcb_window_t> order;
    for (xcb_window_t child : root_children())
      for (size_t i = 0; i < windows.size(); ++i)
        if (tops[i] == child) order.push_back(windows[i]);
    return order;
  }

  // Raises each window in turn, as a pager would (any client may ask the manager so).
  void raise_in_turn(const std::vector<xcb_window_t>& windows) {
    const bool managed = fx_->window_manager_running();
    for (xcb_window_t w : windows) {
      if (managed) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = fx_->conn().atom("_NET_RESTACK_WINDOW");
        ev.data.data32[0] = 2;
        ev.data.data32[2] = XCB_STACK_MODE_ABOVE;
        xcb_send_event(c_, 0, root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
      } else {
        const uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
      }
      fx_->sync();
    }
  }

  // Whether the window manager is done with everything asked of it so far (the raises, the maps
  // of our windows) and `windows` stand in that order in its list and on the server alike. A
  // check of the list alone passes while the raises are still being handled when the windows
  // were opened in that order already.
  bool stacked_as(const std::vector<xcb_window_t>& windows) {
    fx_->sync_with_manager();
    return order_of(windows) == windows && server_order_of(windows) == windows;
  }

 private:
  xcb_window_t root() const { return fx_->conn().root(); }

  std::vector<xcb_window_t> root_children() {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr), &std::free);
    if (!tree) return {};
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    return {kids, kids + xcb_query_tree_children_length(tree.get())};
  }

  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;  // its windows go with it
  xcb_connection_t* c_ = nullptr;
};

class StackingX11 : public ::testing::Test {
 protected:
  void SetUp() override { vexil_ui::testing::x11_qt_app(); }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    vexil_ui::testing::run_for(10);
  }
  vexil_ui::testing::ScopedAppState app_;
};

// The roads that take our windows off the screen and put them back.
struct Road {
  const char* name;
  std::function<void(vexil_ui::state::AppState&)> run;
};

// Another program's window below our lower window and one between ours (an `xmessage` over the
// editor): after a still that is cancelled or taken, and after a picker, the four are stacked as
// they were, with a window manager (its client list) and without one (the root's children).
TEST_F(StackingX11, OurWindowsComeBackWhereTheyStoodAmongOtherProgramsWindows) {
  using namespace vexil_ui;
  const std::vector<Road> roads = {
      {"still cancelled",
       [](state::AppState&) {
         windows::StillExclusion guard = windows::hide_excluded_for_still();
         EXPECT_EQ(guard.hidden_count(), 2);
       }},
      {"still taken",
       [](state::AppState&) {
         windows::StillExclusion guard = windows::hide_excluded_for_still();
         EXPECT_EQ(guard.hidden_count(), 2);
         EXPECT_FALSE(vexil_ui::testing::grab_still(QRect(100, 100, 200, 200)).empty());
       }},
      {"picker",
       [](state::AppState& app) {
         windows::hide_home_for_shot(app);
         windows::show_home_after_shot();
       }},
  };
  Program program;
  ASSERT_TRUE(program.ok());
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const xcb_window_t under = program.open_window(QRect(50, 50, 500, 400), "under");
    QWidget editor;
    editor.setWindowTitle(QStringLiteral("Editor"));
    editor.setGeometry(100, 100, 500, 400);
    editor.show();
    const xcb_window_t over = program.open_window(QRect(200, 200, 300, 120), "xmessage");
    QWidget pin;
    pin.setWindowTitle(QStringLiteral("Pin"));
    pin.setGeometry(700, 100, 200, 200);
    pin.show();
    ASSERT_TRUE(
        wait_for([&] { return x11::window_is_visible(&editor) && x11::window_is_visible(&pin); }));
    const auto editor_id = static_cast<xcb_window_t>(editor.winId());
    const auto pin_id = static_cast<xcb_window_t>(pin.winId());
    const std::vector<xcb_window_t> before = {under, editor_id, over, pin_id};
    program.raise_in_turn(before);
    // Settled: stacked so, and still so after one more round through the manager.
    ASSERT_TRUE(wait_for([&] { return program.stacked_as(before) && program.stacked_as(before); }))
        << ::testing::PrintToString(program.order_of(before));

    road.run(*app_);

    EXPECT_TRUE(wait_for([&] { return program.order_of(before) == before; }))
        << "under, editor, xmessage, pin; now "
        << ::testing::PrintToString(program.order_of(before));
    editor.close();
    pin.close();
    program.close_window(under);
    program.close_window(over);
  }
}

}  // namespace stacking_x11_test
}  // namespace
