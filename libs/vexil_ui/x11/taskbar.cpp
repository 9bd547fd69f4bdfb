// Windows out of the task bar and the pager: the states written before each map, by Qt's show
// (an event filter) and by the map behind Qt's back of the capture exclusion (win.cpp).
#include "vexil_ui/x11/taskbar.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "vexil_ui/x11/connection.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::x11 {

namespace {

constexpr char kOutOfTaskbar[] = "vexil_out_of_taskbar";

}  // namespace

bool kept_out_of_taskbar(const QWidget* window) {
  return window != nullptr && window->property(kOutOfTaskbar).toBool();
}

void add_taskbar_skips(xcb_connection_t* c, std::vector<uint32_t>& atoms) {
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t a = atom(c, name);
    if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
      atoms.push_back(a);
  }
}

void skip_taskbar(QWidget* window) {
  if (window == nullptr || !native_access()) return;
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  intern_atoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
  const xcb_atom_t state = atom(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> atoms;
  if (auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64),
                                       nullptr)) {
    const auto* got = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    atoms.assign(got, got + xcb_get_property_value_length(r) / 4);
    std::free(r);
  }
  // Qt keeps the states it finds when it maps the window.
  add_taskbar_skips(c, atoms);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
}

namespace {

// Marks its window before each map: a show event reaches the window before it is mapped.
class TaskbarSkipper : public QObject {
 public:
  explicit TaskbarSkipper(QWidget* window) : QObject(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent())
      skip_taskbar(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

void keep_out_of_taskbar(QWidget* window) {
  if (window == nullptr || kept_out_of_taskbar(window)) return;
  window->setProperty(kOutOfTaskbar, true);
  window->installEventFilter(new TaskbarSkipper(window));
}

}  // namespace vexil_ui::x11
