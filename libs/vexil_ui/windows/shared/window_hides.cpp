#include "vexil_ui/windows/shared/window_hides.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace vexil_ui::windows {

namespace {

class HideFilter : public QObject {
 public:
  HideFilter(QObject* owner, std::function<void()> look) : QObject(owner), look_(std::move(look)) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const auto type = event->type();
    if (queued_ || (type != QEvent::Hide && type != QEvent::DeferredDelete) ||
        !target->isWidgetType() || !static_cast<QWidget*>(target)->isWindow())
      return false;
    // After the hide or the deletion has been carried out, and once for a closing batch.
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
      queued_ = false;
      look_();
    });
    return false;
  }

 private:
  std::function<void()> look_;
  bool queued_ = false;
};

}  // namespace

void look_when_windows_hide(QObject* owner, std::function<void()> look) {
  if (QCoreApplication::instance() == nullptr || owner == nullptr) return;
  // The filter is the owner's child: it leaves the application's filters with it.
  QCoreApplication::instance()->installEventFilter(new HideFilter(owner, std::move(look)));
}

}  // namespace vexil_ui::windows
