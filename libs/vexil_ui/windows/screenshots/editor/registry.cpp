#include "vexil_ui/windows/screenshots/editor/registry.h"

#include <QApplication>
#include <algorithm>

#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

ShotAnnotateView* editor_of(const state::WindowHandle& handle) {
  return qobject_cast<ShotAnnotateView*>(handle.data());
}

// Open editor windows not among `known`.
std::vector<ShotAnnotateView*> unregistered(const std::vector<ShotAnnotateView*>& known) {
  std::vector<ShotAnnotateView*> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* editor = qobject_cast<ShotAnnotateView*>(w);
    if (editor == nullptr || editor->record().closed) continue;
    if (std::find(known.begin(), known.end(), editor) == known.end()) out.push_back(editor);
  }
  return out;
}

void settle(state::AppState& app) {
  refresh_dock_icon(app);
  // The capture bar comes back with the bar hand-over; nothing to restore yet.
}

}  // namespace

std::vector<ShotAnnotateView*> editor_windows(state::AppState& app) {
  std::vector<ShotAnnotateView*> out;
  for (const auto& handle : app.annotate_windows)
    if (auto* editor = editor_of(handle);
        editor != nullptr && std::find(out.begin(), out.end(), editor) == out.end())
      out.push_back(editor);
  for (auto* extra : unregistered(out)) out.push_back(extra);
  return out;
}

void adopt_annotate_windows(state::AppState& app) {
  state::WindowList list;
  for (auto* editor : editor_windows(app)) list.emplace_back(editor);
  app.annotate_windows = std::move(list);
}

void sync_annotate_windows(state::AppState& app) { adopt_annotate_windows(app); }

void front_annotate_window(state::AppState& app) {
  sync_annotate_windows(app);
  for (const auto& handle : app.annotate_windows) {
    if (handle.isNull()) continue;
    x11::show_window_front(handle.data());
    x11::force_window_front(handle.data());
  }
}

void close_annotate_window(state::AppState& app, uint64_t seq, uint8_t retries) {
  const state::WindowList before = app.annotate_windows;
  state::WindowList kept;
  bool retry = false;
  for (const auto& handle : before) {
    ShotAnnotateView* editor = editor_of(handle);
    if (editor == nullptr) {
      if (retries > 0) {
        kept.push_back(handle);
        retry = true;
      }
      continue;
    }
    if (editor->annotate_seq() != seq) {
      kept.push_back(handle);
      continue;
    }
    x11::hide_window(editor);
    editor->record().closed = true;
    editor->close();
  }
  app.annotate_windows = std::move(kept);
  if (retry) {
    QPointer<state::AppState> weak(&app);
    shell::defer([weak, seq, retries] {
      if (!weak.isNull()) close_annotate_window(*weak, seq, uint8_t(retries - 1));
    });
    return;
  }
  settle(app);
}

void unregister_shot_annotate(state::AppState& app, uint64_t seq) {
  state::WindowList kept;
  for (const auto& handle : app.annotate_windows) {
    ShotAnnotateView* editor = editor_of(handle);
    if (editor != nullptr && editor->annotate_seq() != seq && !editor->record().closed)
      kept.push_back(handle);
  }
  app.annotate_windows = std::move(kept);
  settle(app);
}

}  // namespace vexil_ui::windows::screenshots::editor
