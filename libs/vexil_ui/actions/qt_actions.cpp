#include "vexil_ui/actions/qt_actions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "vexil_ui/actions/handlers.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::actions {

namespace {

struct Entry {
  Action action;
  QAction* qt;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> list = [] {
    std::vector<Entry> made;
    auto add = [&made](Action a) {
      auto* qt =
          new QAction(QString::fromUtf8(a.name().data(), static_cast<int>(a.name().size())), qApp);
      qt->setShortcutContext(Qt::WindowShortcut);
      made.push_back({a, qt});
    };
    for (const ActionRecord& r : action_table()) {
      if (r.kind == ActionKind::ShotUiPick) {
        for (uint8_t badge = 1; badge <= 4; ++badge) add(Action{r.kind, badge});
      } else {
        add(Action{r.kind, 0});
      }
    }
    return made;
  }();
  return list;
}

}  // namespace

bool editor_only(ActionKind kind);

namespace {

// Gives every top-level window the actions when it is shown.
class WindowWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(watched);
      // Menus and tooltips are windows too, but a menu shows its actions as entries.
      if (w != nullptr && w->isWindow() && !qobject_cast<QMenu*>(w) &&
          w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
        attach(w);
    }
    return false;
  }
  static void attach(QWidget* window) {
    for (const Entry& e : entries())
      if (!editor_only(e.action.kind) && !window->actions().contains(e.qt)) window->addAction(e.qt);
  }
};

}  // namespace

QAction* qt_action(const Action& action) {
  for (const Entry& e : entries())
    if (e.action == action) return e.qt;
  return nullptr;
}

QList<QAction*> all_qt_actions() {
  QList<QAction*> out;
  for (const Entry& e : entries()) out.push_back(e.qt);
  return out;
}

bool editor_only(ActionKind kind) {
  return kind >= ActionKind::UndoEdit && kind <= ActionKind::CloseProject;
}

void attach_to_windows(state::AppState& app) {
  // The actions run on the state they were last attached for, and on nothing once it is gone.
  static QPointer<state::AppState> bound;
  static std::vector<QMetaObject::Connection> connections;
  if (bound != &app) {
    for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
    connections.clear();
    bound = &app;
    for (const Entry& e : entries())
      connections.push_back(QObject::connect(e.qt, &QAction::triggered, &app,
                                             [&app, a = e.action] { perform(app, a); }));
  }
  static WindowWatcher* watcher = nullptr;
  if (watcher != nullptr) return;
  watcher = new WindowWatcher(qApp);
  qApp->installEventFilter(watcher);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::Popup)
      WindowWatcher::attach(w);
}

}  // namespace vexil_ui::actions
