#include "vexil_ui/x11/root_watch.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

namespace {

// Qt listens to the root window's structure (ConfigureNotify) on its own connection; the
// filter reads those events as they pass and tells the listeners of a new size.
class RootSizeFilter : public QAbstractNativeEventFilter {
 public:
  explicit RootSizeFilter(xcb_window_t root) : root_(root) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
    auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
    if (configure->window != root_) return false;
    if (configure->width == width_ && configure->height == height_) return false;
    width_ = configure->width;
    height_ = configure->height;
    // Told after the event is through: a listener may ask the server about it.
    std::erase_if(listeners_, [](const Listener& l) { return l.context.isNull(); });
    for (const Listener& l : listeners_)
      QMetaObject::invokeMethod(l.context, l.changed, Qt::QueuedConnection);
    return false;
  }
  void add(QObject* context, std::function<void()> changed) {
    listeners_.push_back({context, std::move(changed)});
  }

 private:
  struct Listener {
    QPointer<QObject> context;
    std::function<void()> changed;
  };
  xcb_window_t root_;
  uint16_t width_ = 0, height_ = 0;
  std::vector<Listener> listeners_;
};

}  // namespace

void on_root_resized(QObject* context, std::function<void()> changed) {
  static std::unique_ptr<RootSizeFilter> filter;
  if (!filter) {
    xcb_connection_t* c = main_thread_connection();
    if (c == nullptr || QCoreApplication::instance() == nullptr) return;
    filter = std::make_unique<RootSizeFilter>(xcb_window_t(root_window(c)));
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
  }
  filter->add(context, std::move(changed));
}

}  // namespace vexil_ui::x11
