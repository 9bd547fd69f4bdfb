#include "vexil_ui/windows/shared/dialogs.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

std::mutex g_mutex;
std::vector<QPointer<QWidget>> g_dialogs;  // registration order, no duplicates

void drop_gone_locked() {
  std::erase_if(g_dialogs, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

}  // namespace

void prepare_app_window(QWidget* window) {
  if (window == nullptr) return;
  {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_dialogs,
                  [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
    g_dialogs.emplace_back(window);
  }
  if (!window->isVisible()) window->show();
  x11::order_front_regardless(window);
}

void promote_if_dialog(QWidget* window) {
  if (is_dialog_window(window)) prepare_app_window(window);
}

void forget_dialog_window(QWidget* window) {
  std::lock_guard lock(g_mutex);
  std::erase_if(g_dialogs, [window](const QPointer<QWidget>& w) { return w == window; });
}

void raise_dialog_windows() {
  std::lock_guard lock(g_mutex);
  drop_gone_locked();
  for (const auto& w : g_dialogs) x11::order_front_regardless(w.data());
}

std::vector<QWidget*> dialog_windows() {
  std::lock_guard lock(g_mutex);
  std::vector<QWidget*> out;
  for (const auto& w : g_dialogs)
    if (!w.isNull()) out.push_back(w.data());
  return out;
}

bool is_dialog_window(const QWidget* window) {
  if (window == nullptr) return false;
  std::lock_guard lock(g_mutex);
  return std::any_of(g_dialogs.begin(), g_dialogs.end(),
                     [window](const QPointer<QWidget>& w) { return w.data() == window; });
}

}  // namespace vexil_ui::windows
