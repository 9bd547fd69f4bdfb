// The actions as QActions: one per record (four for ShotUiPick, badges 1 to 4), each running its
// handler when triggered. Key bindings set their shortcuts; windows take the application-wide
// ones as they open.
#pragma once

#include <QList>
#include <cstdint>

#include "vexil_ui/actions/actions.h"

class QAction;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::actions {

// The QAction of `action`, created with the others on first use (needs the QApplication; it runs
// its handler once attached to a state).
QAction* qt_action(const Action& action);
// Every QAction, the four ShotUiPick ones included.
QList<QAction*> all_qt_actions();

// The actions bound only inside editor windows (undo, redo, the splits, save, close): the
// application-wide windows never take them.
bool editor_only(ActionKind kind);

// From now on every top-level window that is shown takes the application-wide actions, so their
// shortcuts work in it (Qt::WindowShortcut). Windows already shown take them at once. The
// actions run their handlers on `app`.
void attach_to_windows(state::AppState& app);

}  // namespace vexil_ui::actions
