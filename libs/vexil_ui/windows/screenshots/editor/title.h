// The editor window's title, so that two editors can be told apart in the task bar: the
// document's name (its package's file, else its picture's file, else the time the editor opened
// on a new capture) before the editor's own name, in the user's language.
#pragma once

#include <QDateTime>
#include <QString>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor {

QString window_title(const AnnotateState& state, const QDateTime& opened);

}  // namespace vexil_ui::windows::screenshots::editor
