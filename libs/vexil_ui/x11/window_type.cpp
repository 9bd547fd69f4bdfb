#include "vexil_ui/x11/window_type.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

void mark_dropdown_menu(QWidget* window) {
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  intern_atoms(c, {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
  const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                      32, 1, &type);
  xcb_flush(c);
}

}  // namespace vexil_ui::x11
