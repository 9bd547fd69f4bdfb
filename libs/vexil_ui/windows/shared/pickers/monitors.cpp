#include "vexil_ui/windows/shared/pickers/monitors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/global_monitor.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

// By the name the program knows the window by: a panel around a playback shows another title.
bool is_area_picker_panel(QObject* target) {
  const auto overlay = [](const QWidget* w) {
    const auto kind =
        vexil_capture::own_windows::kind_of_role(windows::window_role(w).toStdString());
    return kind == vexil_capture::own_windows::Kind::PickerPanel;
  };
  if (auto* widget = qobject_cast<QWidget*>(target)) return overlay(widget->window());
  auto* window = qobject_cast<QWindow*>(target);
  if (window == nullptr) return false;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return overlay(top);
  return false;
}

// The local monitor: keys and right clicks aimed at the program's other windows.
class LocalMonitor : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Qt asks whether a key is a shortcut of the window it holds focused, which while a picker
    // holds the keyboard can still be the window of ours active before (the Escape that closes
    // Settings). Taken here as a plain key, it comes as a press to the picker or to the chain.
    if (event->type() == QEvent::ShortcutOverride && !is_area_picker_panel(target) &&
        (keyboard_holds() > 0 || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      if (is_area_picker_panel(target)) return false;
      return picker_qt_key(*static_cast<QKeyEvent*>(event));
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
        !is_area_picker_panel(target))
      return picker_right_click();
    return false;
  }
};

LocalMonitor*& local_monitor() {
  static LocalMonitor* monitor = nullptr;
  return monitor;
}

}  // namespace

void install_picker_monitors(KeyGrab keys) {
  remove_event_monitors();
  KeyChain& chain = key_chain();
  chain.armed.store(true, std::memory_order_release);
  chain.escape_alone.store(keys == KeyGrab::EscapeAlone, std::memory_order_release);
  start_global_monitor();
  grab_picker_keys(keys);
  if (qApp != nullptr && local_monitor() == nullptr) {
    local_monitor() = new LocalMonitor;
    qApp->installEventFilter(local_monitor());
  }
}

void remove_event_monitors() {
  key_chain().reset();
  end_picker_key_grab();
  if (LocalMonitor* monitor = local_monitor()) {
    if (qApp != nullptr) qApp->removeEventFilter(monitor);
    delete monitor;
    local_monitor() = nullptr;
  }
}

}  // namespace vexil_ui::windows::picker_monitors
