// Drawing on the picker's selection in the running program: the area hotkey pressed through
// XTest, a selection dragged and held still until the pause turns annotation on, the arrow tool
// clicked on the bar, an arrow dragged, and C: the clipboard holds the selection as a PNG with the
// arrow burnt in, and the toast says so.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/image_decode.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/testing/x11_still.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kDesk = 0x3a6ea5;  // a plain blue desktop: no red in it

// A left-button drag in steps, held still at the end for `rest` before the release.
void drag(vexil_capture::testing::XTestInput& input, PointF from, PointF to,
          std::chrono::milliseconds rest = 100ms) {
  input.move_pointer(int(from.x), int(from.y));
  input.sync();
  std::this_thread::sleep_for(80ms);
  input.button_down(1);
  input.sync();
  for (int i = 1; i <= 12; ++i) {
    input.move_pointer(int(from.x + (to.x - from.x) * float(i) / 12),
                       int(from.y + (to.y - from.y) * float(i) / 12));
    input.sync();
    std::this_thread::sleep_for(25ms);
  }
  std::this_thread::sleep_for(rest);
  input.button_up(1);
  input.sync();
  std::this_thread::sleep_for(150ms);
}

TEST(PickerAnnotateX11, TheHotkeyAnArrowAndCCopyTheAnnotatedSelection) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  QApplication& qt = testing::x11_qt_app();
  auto desk = vexil_capture::testing::X11Fixture::open();
  ASSERT_TRUE(desk);
  const xcb_window_t desk_window = desk->window(0, 0, 1920, 1080, kDesk);
  desk->sync();
  QGuiApplication::clipboard()->clear();

  testing::ProgramHome program(VEXIL_GLIMMET_EXE, {"shots"});
  program.write_settings(
      "{\"general\": {\"theme\": \"dark\", \"permissions_prompted\": true}, "
      "\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
      (program.root() / "shots").string() +
      "\", \"overlay_enabled\": false, \"takeover_prompted\": true, "
      "\"hotkey_takeover\": true}}");
  const testing::KillOnExit running{program.start({})};
  ASSERT_TRUE(program.wait_for("---- app launched ----", 10s));
  constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return input.key_grabbed_elsewhere(kShiftSuper, XK_4); }, 10s));
  input.move_pointer(100, 100);
  input.chord({XK_Super_L, XK_Shift_L, XK_4});
  input.sync();
  ASSERT_TRUE(program.wait_for("shot area picker: opened 1 overlay(s)", 10s));
  // The panel is up, over the desk under the pointer, and holds the picker's keys.
  const auto panel_under_pointer = [&] {
    xcb_connection_t* c = desk->conn().raw();
    auto* at = xcb_query_pointer_reply(c, xcb_query_pointer(c, desk->conn().root()), nullptr);
    const bool panel =
        at != nullptr && at->child != XCB_WINDOW_NONE && at->child != desk->frame_of(desk_window);
    std::free(at);
    return panel;
  };
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return panel_under_pointer() && input.key_grabbed_elsewhere(0, XK_Escape); }, 10s));

  const RectF selection{200, 200, 600, 400};
  drag(input, {200, 200}, {800, 600}, 1100ms);  // the pause turns annotation on
  const PointF bar = annotate::place_annotate_bar(selection, 1920, 1080);
  std::optional<annotate::BarButton> arrow;
  for (const annotate::BarButton& b : annotate::annotate_bar_buttons())
    if (b.id == "picker-tool-arrow") arrow = b;
  ASSERT_TRUE(arrow);
  const QPoint arrow_at(int(bar.x + arrow->x + annotate::kBarButton / 2),
                        int(bar.y + annotate::kBarHeight / 2));
  // The bar comes once the picker has taken the release: on a loaded machine, after a while.
  const auto screen = [](QPoint at) {
    const std::vector<uint32_t> px = testing::root_pixels(QRect(at, QSize(1, 1)));
    return px.empty() ? 0u : px[0];
  };
  ASSERT_TRUE(vexil_core::testing::poll_until(
      [&] { return screen(arrow_at) != screen(QPoint(1900, 1060)); }, 10s))
      << "the drawing bar is up";
  input.move_pointer(arrow_at.x(), arrow_at.y());
  input.sync();
  std::this_thread::sleep_for(100ms);
  input.button(1);
  input.sync();
  std::this_thread::sleep_for(200ms);
  drag(input, {300, 300}, {600, 500});
  input.chord({XK_c});
  input.sync();

  std::optional<vexil_app::testing::DecodedImage> clip;
  for (int i = 0; i < 200 && !clip; ++i) {
    qt.processEvents();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat("image/png")) {
      const QByteArray png = mime->data("image/png");
      clip = vexil_app::testing::decode_png(std::span(
          reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size())));
    }
    if (!clip) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->width, 600u);
  ASSERT_EQ(clip->height, 400u);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = clip->bgra.data() + (size_t(y) * clip->width + size_t(x)) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // The desk where nothing was drawn; the arrow's red (#EF4444) along its shaft, from (100, 100)
  // to (400, 300) of the selection.
  EXPECT_EQ(pixel(500, 40), kDesk);
  EXPECT_EQ(pixel(50, 350), kDesk);
  int red = 0;
  for (int t = 20; t <= 80; t += 5) {
    const uint32_t c = pixel(100 + 3 * t, 100 + 2 * t);
    red += (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80;
  }
  EXPECT_GE(red, 11) << "of 13 points on the shaft";
  EXPECT_TRUE(program.wait_for("shot toast: Copied to clipboard", 10s));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
