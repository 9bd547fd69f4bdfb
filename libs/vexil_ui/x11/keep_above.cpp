#include "vexil_ui/x11/keep_above.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "vexil_ui/x11/connection.h"
#include "vexil_ui/x11/desktop.h"

namespace vexil_ui::x11 {

namespace {

// A connection of its own that hears the root's children mapped and restacked (asking for them
// on the application's connection would make Qt re-read the screens at each). Never destroyed:
// it lives as long as the program.
class AboveKeeper {
 public:
  static AboveKeeper* get() {
    static AboveKeeper* keeper = [] {
      auto* made = new AboveKeeper;
      if (made->open()) return made;
      delete made;
      return static_cast<AboveKeeper*>(nullptr);
    }();
    return keeper;
  }

  void keep(QWidget* window) {
    std::erase_if(kept_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (std::find(kept_.begin(), kept_.end(), window) == kept_.end()) kept_.emplace_back(window);
  }

 private:
  bool open() {
    connection_ = connect_to_display();
    if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0) return false;
    root_ = root_window(connection_);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read,
                                    QCoreApplication::instance());
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { read(); });
    return true;
  }

  void read() {
    std::vector<xcb_window_t> raised;
    auto take = [&](xcb_generic_event_t* event) {
      const uint8_t kind = event->response_type & 0x7f;
      if (kind == XCB_MAP_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!e->override_redirect) raised.push_back(e->window);
      } else if (kind == XCB_CONFIGURE_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (!e->override_redirect && e->window != root_) raised.push_back(e->window);
      }
      std::free(event);
    };
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) take(event);
    // The replies read below may bring events along: those are handled in the same turn.
    while (!raised.empty()) {
      std::vector<xcb_window_t> now = std::move(raised);
      raised.clear();
      for (auto it = now.begin(); it != now.end(); ++it)
        if (std::find(it + 1, now.end(), *it) == now.end()) put_back_above(*it);
      while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) take(event);
    }
  }

  // The kept windows below `over` go just above it, in the order they had.
  void put_back_above(xcb_window_t over) {
    std::erase_if(kept_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    std::vector<xcb_window_t> ours;
    for (const auto& w : kept_)
      if (w->isVisible() && w->testAttribute(Qt::WA_WState_Created))
        ours.push_back(xcb_window_t(w->winId()));
    if (ours.empty() || std::find(ours.begin(), ours.end(), over) != ours.end()) return;
    // A manager that started since takes over.
    if (!window_manager_name().empty()) return;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr), &std::free);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* at = std::find(children, end, over);
    if (at == end) return;
    xcb_window_t sibling = over;
    for (const xcb_window_t* child = children; child != at; ++child) {
      if (std::find(ours.begin(), ours.end(), *child) == ours.end()) continue;
      const uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
      xcb_configure_window(connection_, *child,
                           XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
      sibling = *child;
    }
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<QPointer<QWidget>> kept_;
};

}  // namespace

void keep_above_without_manager(QWidget* window) {
  if (window == nullptr || main_thread_connection() == nullptr) return;
  if (!window_manager_name().empty()) return;
  if (AboveKeeper* keeper = AboveKeeper::get()) keeper->keep(window);
}

}  // namespace vexil_ui::x11
