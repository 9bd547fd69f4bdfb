#include "vexil_ui/windows/shared/still_redraw.h"

#include <QApplication>
#include <QBackingStore>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows {

namespace {

struct Shown {
  QPointer<QWidget> window;
  QRect frame;
};

// Our top-level windows on the screen now, the tray icon aside (the panel's tray draws it).
std::vector<Shown> shown_windows() {
  std::vector<Shown> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->testAttribute(Qt::WA_WState_Created) && !is_tray_icon_window(w))
      out.push_back({w, w->frameGeometry()});
  return out;
}

// Which of `shown` are still drawn on the screen: shown for Qt, mapped, and not drawn off the
// screen for a still. One round trip for all: a hundred pins stay.
std::vector<bool> on_screen(const std::vector<Shown>& shown) {
  std::vector<const QWidget*> asked;
  for (const Shown& s : shown)
    asked.push_back(!s.window.isNull() && s.window->isVisible() && !x11::drawn_off_screen(s.window)
                        ? s.window.data()
                        : nullptr);
  std::vector<bool> mapped = x11::windows_mapped(asked);
  for (size_t i = 0; i < asked.size(); ++i) mapped[i] = mapped[i] && asked[i] != nullptr;
  return mapped;
}

}  // namespace

StillExclusion hide_excluded_redrawing_the_rest() {
  const std::vector<Shown> before = shown_windows();
  StillExclusion guard = hide_excluded_for_still();
  if (!x11::native_access()) return guard;
  QRegion uncovered;
  std::vector<QWidget*> staying;
  const std::vector<bool> still_on = on_screen(before);
  for (size_t i = 0; i < before.size(); ++i) {
    if (!still_on[i])
      uncovered += before[i].frame;
    else
      staying.push_back(before[i].window);
  }
  if (uncovered.isEmpty()) return guard;
  bool drawn = false;
  for (QWidget* w : staying) {
    QBackingStore* store = w->backingStore();
    if (store == nullptr || w->windowHandle() == nullptr) continue;
    // In the window's own coordinates (its frame lies around its drawing area).
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    const QRegion part = uncovered.intersected(QRect(origin, w->size())).translated(-origin);
    if (part.isEmpty()) continue;
    // What the window's Expose event would do on a later turn of the event loop: its pixels,
    // kept by Qt, put on the window again now.
    store->flush(part, w->windowHandle());
    drawn = true;
  }
  // The pixels go out on the interface's connection: once it has had an answer the server has
  // drawn them, before any grab asks for the screen.
  if (drawn) x11::sync_with_server();
  return guard;
}

}  // namespace vexil_ui::windows
