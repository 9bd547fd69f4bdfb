// The X11 window list and its property helpers against the Xvfb server, with and without a
// window manager, and with an EWMH one stood in for by the root properties such a manager sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"

namespace vexil_capture::x11 {
namespace {

using testing::X11Fixture;
using vexil_core::testing::poll_until;

const ClientWindow* find(const std::vector<ClientWindow>& list, xcb_window_t id) {
  for (const auto& w : list) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

size_t index_of(const std::vector<ClientWindow>& list, xcb_window_t id) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return list.size();
}

class X11WindowList : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  std::unique_ptr<X11Fixture> fx_;
};

TEST_F(X11WindowList, PropertiesOfOneWindow) {
  const Connection& c = fx_->conn();
  const xcb_window_t w = fx_->window(10, 10, 50, 50, 0);
  fx_->set_net_wm_name(w, "Ünïcødé 标题");
  fx_->set_wm_name(w, "fallback");
  fx_->set_pid(w, 4321);
  fx_->set_wm_class(w, "term", "XTerm");
  fx_->sync();
  EXPECT_EQ(c.window_title(w), "Ünïcødé 标题");
  EXPECT_EQ(c.window_pid(w), 4321);
  EXPECT_EQ(c.wm_class(w).class_name, "XTerm");
  EXPECT_EQ(c.wm_class(w).instance, "term");
  fx_->delete_property(w, "_NET_WM_NAME");
  fx_->sync();
  EXPECT_EQ(c.window_title(w), "fallback");
  EXPECT_EQ(c.atom("_NET_WM_PID"), c.atom("_NET_WM_PID"));
  EXPECT_NE(c.atom("_NET_WM_PID"), XCB_ATOM_NONE);

  const xcb_window_t kid = fx_->child(w, 5, 5, 10, 10, 0);
  fx_->sync();
  // The window itself, or the frame a window manager put it in.
  EXPECT_EQ(top_level_of(c, kid), fx_->frame_of(w));
  EXPECT_EQ(top_level_of(c, w), fx_->frame_of(w));
  EXPECT_EQ(top_level_of(c, c.root()), std::nullopt);
}

// Without a window manager the children of the root, mapped or not; with one, the clients it
// manages, each in its frame. Front first either way.
TEST_F(X11WindowList, TopLevelWindowsInStackingOrder) {
  const bool managed = fx_->window_manager_running();
  const xcb_window_t a = fx_->window(10, 20, 300, 200, 0);
  const xcb_window_t b = fx_->window(30, 40, 100, 100, 0);
  const xcb_window_t unmapped = fx_->window(0, 0, 100, 100, 0, /*map=*/false);
  fx_->sync();
  std::vector<ClientWindow> list;
  // A manager lists a window once it has taken it in, and places it a moment later (until then
  // the list may show the geometry of an earlier window that had the same id).
  const auto placed = [](const ClientWindow* w) {
    return w && w->x == 10 && w->y == 20 && w->width == 300u;
  };
  (void)poll_until([&] {
    list = list_client_windows(fx_->conn());
    return find(list, b) && placed(find(list, a));
  });
  ASSERT_TRUE(find(list, a) && find(list, b));
  EXPECT_LT(index_of(list, b), index_of(list, a));  // b is in front
  EXPECT_TRUE(find(list, a)->viewable);
  if (managed) {
    EXPECT_EQ(find(list, unmapped), nullptr) << "not managed";
  } else {
    ASSERT_NE(find(list, unmapped), nullptr);
    EXPECT_FALSE(find(list, unmapped)->viewable);
  }
  // The inside of the window, where it was put; its frame is what the root holds.
  EXPECT_EQ(find(list, a)->x, 10);
  EXPECT_EQ(find(list, a)->y, 20);
  EXPECT_EQ(find(list, a)->width, 300u);
  EXPECT_EQ(find(list, a)->frame, fx_->frame_of(a));
  EXPECT_EQ(find(list, a)->frame == a, !managed);

  // Raising a puts it in front.
  if (managed) {
    fx_->activate(a);
  } else {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(fx_->conn().raw(), a, XCB_CONFIG_WINDOW_STACK_MODE, above);
    fx_->sync();
  }
  EXPECT_TRUE(poll_until([&] {
    const auto raised = list_client_windows(fx_->conn());
    return index_of(raised, a) < index_of(raised, b);
  }));
}

TEST_F(X11WindowList, EwmhWindowManagerListsItsClientsAndActiveWindow) {
  const Connection& c = fx_->conn();
  // The root properties are as they were however the test ends (gone, or a real window manager's):
  // the server is shared with later tests.
  struct RootCleanup {
    X11Fixture& fx;
    std::vector<std::pair<const char*, std::vector<uint32_t>>> saved;
    explicit RootCleanup(X11Fixture& f) : fx(f) {
      for (const char* prop :
           {"_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"})
        saved.emplace_back(prop, fx.conn().u32_list(fx.conn().root(), prop));
    }
    ~RootCleanup() {
      for (const auto& [prop, values] : saved) {
        if (values.empty())
          fx.delete_property(fx.conn().root(), prop);
        else
          fx.set_u32_list(fx.conn().root(), prop, "WINDOW", values);
      }
      fx.sync();
    }
  } cleanup{*fx_};
  const xcb_window_t check = fx_->window(-100, -100, 1, 1, 0, /*map=*/false);
  const xcb_window_t editor = fx_->window(10, 10, 400, 300, 0);
  const xcb_window_t dock = fx_->window(0, 1000, 1920, 80, 0);
  const xcb_window_t palette = fx_->window(500, 10, 200, 200, 0);
  const xcb_window_t minimised = fx_->window(600, 10, 200, 200, 0);
  const xcb_window_t unmanaged = fx_->window(700, 10, 200, 200, 0);  // not in the client list
  fx_->set_pid(editor, 777);
  fx_->set_u32_list(dock, "_NET_WM_WINDOW_TYPE", "ATOM", {c.atom("_NET_WM_WINDOW_TYPE_DOCK")});
  fx_->set_u32_list(palette, "_NET_WM_STATE", "ATOM", {c.atom("_NET_WM_STATE_ABOVE")});
  // A real manager has taken in the new windows before the stand-in's lists replace its own.
  if (fx_->window_manager_running()) {
    fx_->activate(unmanaged);
    fx_->sync_with_manager();  // nothing of its own left to write over the stand-in's lists
  }
  fx_->set_u32_list(minimised, "_NET_WM_STATE", "ATOM", {c.atom("_NET_WM_STATE_HIDDEN")});
  // Bottom to top: the editor is stacked above the palette although it was made first.
  fx_->set_u32_list(c.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW",
                    {dock, palette, minimised, editor});
  fx_->set_u32_list(c.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {editor});
  fx_->set_u32_list(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
  fx_->set_u32_list(c.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
  fx_->sync();

  EXPECT_EQ(ewmh_window_manager(c), check);
  // A real manager's own override-redirect windows (its pop-ups) are listed too, at the pop-up
  // layer: only this test's windows are looked at.
  const std::vector<xcb_window_t> ours{check, editor, dock, palette, minimised, unmanaged};
  std::vector<ClientWindow> list;
  for (ClientWindow& w : list_client_windows(c))
    if (std::find(ours.begin(), ours.end(), w.id) != ours.end()) list.push_back(std::move(w));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, editor);
  EXPECT_EQ(list[0].pid, 777);
  EXPECT_EQ(list[0].layer, kLayerNormal);
  EXPECT_EQ(list[1].id, minimised);
  EXPECT_FALSE(list[1].viewable);
  EXPECT_EQ(list[2].id, palette);
  EXPECT_EQ(list[2].layer, kLayerFloating);
  EXPECT_EQ(list[3].id, dock);
  EXPECT_EQ(list[3].layer, kLayerDock);
  EXPECT_EQ(find(list, unmanaged), nullptr);
  EXPECT_EQ(active_window(c), editor);

  // A check window left behind by a manager that is gone is not trusted.
  fx_->destroy(check);
  fx_->sync();
  EXPECT_EQ(ewmh_window_manager(c), std::nullopt);
  EXPECT_NE(find(list_client_windows(c), unmanaged), nullptr);
}

}  // namespace
}  // namespace vexil_capture::x11
