// The focus helpers of focus.h over the application's xcb connection.
#include "vexil_ui/x11/focus.h"

#include <xcb/xcb.h>

#include <QWidget>
#include <cstdlib>
#include <memory>

#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

std::optional<InputFocus> input_focus() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return std::nullopt;
  std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
  if (!reply) return std::nullopt;
  const xcb_window_t focus = reply->focus;
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root_window(c))
    return InputFocus{};
  return InputFocus{focus, false};
}

bool placed_by_program(const QWidget* window) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || window == nullptr || !window->testAttribute(Qt::WA_WState_Created))
    return false;
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
      xcb_get_window_attributes_reply(
          c, xcb_get_window_attributes(c, xcb_window_t(window->winId())), nullptr),
      &std::free);
  return reply && reply->override_redirect;
}

bool take_input_focus(QWidget* window) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr || window == nullptr || !window->isWindow() || !window->isVisible())
    return false;
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()),
                      XCB_CURRENT_TIME);
  xcb_flush(c);
  return true;
}

void give_input_focus(const InputFocus& to) {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return;
  if (!to.nowhere) {
    const xcb_void_cookie_t set = xcb_set_input_focus_checked(
        c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(to.window), XCB_CURRENT_TIME);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c, set),
                                                                     &std::free);
    if (!error) return;
  }
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                      XCB_CURRENT_TIME);
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
