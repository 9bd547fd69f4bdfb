#include "vexil_ui/windows/shared/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/focus.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

// The window manager, when there is one, focuses the next window as the focused one unmaps: the
// look waits for it.
constexpr int kSettleMs = 150;

bool takes_focus(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return w->isVisible() && !w->isMinimized() && !is_tray_icon_window(w) &&
         (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
         !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
         !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
         !w->testAttribute(Qt::WA_ShowWithoutActivating) && !x11::placed_by_program(w);
}

class FocusReturn : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::WindowDeactivate && type != QEvent::Hide)
      return false;
    auto* w = qobject_cast<QWidget*>(target);
    if (w == nullptr || !w->isWindow()) return false;
    if (type == QEvent::WindowDeactivate) {
      // Qt lets a window that hides go inactive just before its hide: it still counts as the one
      // with the focus until the events of that turn are through.
      if (focused_ == w) {
        focused_.clear();
        leaving_ = w;
        QTimer::singleShot(0, this, [this] { leaving_.clear(); });
      }
    } else if (type == QEvent::WindowActivate) {
      focused_ = w;
      if (!takes_focus(w)) return false;
      std::erase_if(active_, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
      active_.emplace_back(w);
    } else if ((focused_ == w || leaving_ == w) && !look_queued_) {
      // Only the focus of ours is given back: a window that had none leaves it where it was
      // (with no window manager, under the pointer, as the user types into other programs).
      focused_.clear();
      leaving_.clear();
      look_queued_ = true;
      QTimer::singleShot(kSettleMs, this, [this] { give_back(); });
    }
    return false;
  }

 private:
  void give_back() {
    look_queued_ = false;
    // A picker takes the keys itself; a menu holds them while it shows.
    if (picker_hold::any_picker_up() || QApplication::activePopupWidget() != nullptr) return;
    const auto focus = x11::input_focus();
    if (!focus || !focus->nowhere) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && takes_focus(modal))
      return modal->activateWindow();
    std::erase_if(active_, [](const QPointer<QWidget>& p) { return p.isNull(); });
    for (auto it = active_.rbegin(); it != active_.rend(); ++it)
      if (takes_focus(it->data())) return (*it)->activateWindow();
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (takes_focus(w)) shown.push_back(w);
    if (!shown.empty()) x11::bottom_to_top(std::move(shown)).back()->activateWindow();
  }

  std::vector<QPointer<QWidget>> active_;  // the windows of ours activated, the latest last
  QPointer<QWidget> focused_;              // the window of ours active now, if any
  QPointer<QWidget> leaving_;              // the one that went inactive in this turn
  bool look_queued_ = false;
};

}  // namespace

void give_focus_back_when_windows_go() {
  static QPointer<FocusReturn> watcher;
  if (!watcher.isNull() || qApp == nullptr) return;
  watcher = new FocusReturn;
  watcher->setParent(qApp);
  qApp->installEventFilter(watcher);
}

}  // namespace vexil_ui::windows
