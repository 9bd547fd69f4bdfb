#include "vexil_ui/windows/recordings/speaker_notes/stacking.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::speaker_notes {

namespace {

// A window the user works in, as opposed to our bars, notices and pickers (tool windows and
// windows the manager never sees) that stand with the notes, and a menu or tip of the window in
// front, which changes nothing.
enum class Focused { Nothing, Worked, Beside, Passing };

Focused kind_of(const QWindow* focused, const QWidget* notes) {
  if (focused == nullptr || focused == notes->windowHandle()) return Focused::Nothing;
  switch (focused->type()) {
    case Qt::Popup:
    case Qt::ToolTip:
      return Focused::Passing;
    case Qt::Tool:
    case Qt::SplashScreen:
      return Focused::Beside;
    default:
      break;
  }
  if (focused->flags().testFlag(Qt::X11BypassWindowManagerHint)) return Focused::Beside;
  return Focused::Worked;
}

void follow(QWidget* notes, QWindow* focused) {
  QWindow* handle = notes->windowHandle();
  if (handle == nullptr || !notes->isVisible()) return;
  switch (kind_of(focused, notes)) {
    case Focused::Passing:
      return;
    case Focused::Worked:
      handle->setFlag(Qt::WindowStaysOnTopHint, false);
      x11::order_below(notes, focused->winId());
      return;
    case Focused::Nothing:
    case Focused::Beside:
      if (handle->flags().testFlag(Qt::WindowStaysOnTopHint)) return;
      handle->setFlag(Qt::WindowStaysOnTopHint, true);
      x11::order_front_regardless(notes);
      return;
  }
}

}  // namespace

void follow_focus(QWidget* notes) {
  if (notes == nullptr) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  QObject::connect(app, &QGuiApplication::focusWindowChanged, notes,
                   [notes](QWindow* focused) { follow(notes, focused); });
  follow(notes, QGuiApplication::focusWindow());
}

}  // namespace vexil_ui::windows::recordings::speaker_notes
