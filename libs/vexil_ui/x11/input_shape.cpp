#include "vexil_ui/x11/input_shape.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QWidget>
#include <QWindow>

#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

void set_click_through(QWidget* window, bool through) {
  if (window == nullptr) return;
  window->setAttribute(Qt::WA_TransparentForMouseEvents, through);
  QWindow* handle = window->windowHandle();
  if (handle != nullptr) handle->setFlag(Qt::WindowTransparentForInput, through);
  xcb_connection_t* c = main_thread_connection();
  if (through || handle == nullptr || c == nullptr || !window->isWindow()) return;
  // No input shape: the bounding shape (the window, less any mask) decides.
  xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                 static_cast<xcb_window_t>(window->winId()), 0, 0, XCB_NONE);
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
