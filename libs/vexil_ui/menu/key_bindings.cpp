#include "vexil_ui/menu/key_bindings.h"

#include <QAction>
#include <algorithm>
#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/actions/qt_actions.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/keys/key_chord.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/status_item.h"

namespace vexil_ui::menu {

namespace {

using actions::Action;
using K = actions::ActionKind;

struct Shown {
  std::vector<KeyBinding> key_map;
  std::vector<menu::Menu> menus;
  std::vector<menu::MenuItem> dock;
};

Shown& shown() {
  static Shown s;
  return s;
}

void apply_to_qt_actions(const std::vector<KeyBinding>& key_map) {
  for (QAction* qt : actions::all_qt_actions()) qt->setShortcuts({});
  for (const KeyBinding& b : key_map) {
    if (QAction* qt = actions::qt_action(b.action)) {
      QList<QKeySequence> keys = qt->shortcuts();
      keys.push_back(b.keys);
      qt->setShortcuts(keys);
    }
  }
}

}  // namespace

std::vector<KeyBinding> build_key_map(const vexil_app::settings::ShortcutSettings& s) {
  struct Row {
    const std::string& text;
    K kind;
    bool editor;
  };
  static const std::string kQuit = "cmd-q", kUiShot = "cmd-alt-shift-k", kHome = "cmd-alt-shift-l",
                           kSave = "cmd-s", kClose = "cmd-w";
  const Row rows[] = {
      {s.recording.start, K::NewRecording, false},
      {s.recording.stop, K::StopRecording, false},
      {s.recording.pause, K::PauseRecording, false},
      {s.recording.cancel, K::CancelRecording, false},
      {s.recording.restart, K::RestartRecording, false},
      {s.recording.hide, K::HideRecordBar, false},
      {s.recording.settings, K::OpenSettings, false},
      {s.recording.new_recording, K::NewRecording, false},
      {s.screenshot.area, K::ScreenshotArea, false},
      {s.screenshot.fullscreen, K::ScreenshotFullscreen, false},
      {s.screenshot.window, K::ScreenshotWindow, false},
      {s.screenshot.previous, K::ScreenshotPreviousArea, false},
      {s.screenshot.scrolling, K::ScrollingCapture, false},
      {s.screenshot.ocr, K::CaptureText, false},
      {s.screenshot.translate, K::TranslateText, false},
      {kQuit, K::QuitApp, false},
      {kUiShot, K::ShotUiWindows, false},
      {kHome, K::ShowHome, false},
      {s.editing.undo, K::UndoEdit, true},
      {s.editing.redo, K::RedoEdit, true},
      {s.editing.split_before, K::SplitBeforePlayhead, true},
      {s.editing.split, K::SplitAtPlayhead, true},
      {s.editing.split_after, K::SplitAfterPlayhead, true},
      {kSave, K::SaveProject, true},
      {kClose, K::CloseProject, true},
  };
  std::vector<KeyBinding> out;
  for (const Row& row : rows) {
    const Action action{row.kind, 0};
    if (row.text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) continue;  // unbound
    if (flow::is_double_tap_binding(row.text)) continue;  // the global hotkeys serve it
    const std::optional<QKeySequence> keys = keys::app_key_sequence(row.text);
    if (!keys) {
      shell::dlog::warn("key binding: skipped \"" + row.text + "\" for " +
                        std::string(action.name()));
      continue;
    }
    const bool taken = std::any_of(out.begin(), out.end(), [&](const KeyBinding& b) {
      return b.editor == row.editor && b.keys == *keys;
    });
    if (taken) {
      shell::dlog::warn("key binding: skipped \"" + row.text + "\" for " +
                        std::string(action.name()) + ", keys already bound");
      continue;
    }
    out.push_back(KeyBinding{*keys, action, row.editor});
  }
  return out;
}

void install_key_bindings(state::AppState& app) {
  const vexil_app::settings::ShortcutSettings copy = app.settings.shortcuts;
  Shown& s = shown();
  s.key_map = build_key_map(copy);
  apply_to_qt_actions(s.key_map);
  actions::attach_to_windows(app);
  s.menus = menu::app_menus();
  s.dock = menu::dock_menu_items();
  status_item::refresh_from_settings(app);
  flow::rebuild_shot_hotkeys(app);
}

void suspend_key_bindings(state::AppState& app) {
  Shown& s = shown();
  s.key_map.clear();
  apply_to_qt_actions(s.key_map);
  flow::suspend_shot_hotkeys(app);
  s.menus = menu::capture_menus();
  s.dock.clear();
  vexil_app::settings::ScreenshotShortcuts none;
  none.area = none.fullscreen = none.window = none.previous = none.scrolling = none.ocr =
      none.translate = none.dwell_ocr_copy = none.dwell_pin = "";
  status_item::build_menu(app, none);
}

void bind_only(state::AppState& app, std::vector<KeyBinding> map) {
  Shown& s = shown();
  s.key_map = std::move(map);
  apply_to_qt_actions(s.key_map);
  actions::attach_to_windows(app);
}

const std::vector<KeyBinding>& current_key_map() { return shown().key_map; }
const std::vector<menu::Menu>& current_app_menus() { return shown().menus; }
const std::vector<menu::MenuItem>& current_dock_menu() { return shown().dock; }

QKeySequence key_for(const Action& action) {
  for (const KeyBinding& b : shown().key_map)
    if (b.action == action) return b.keys;
  return {};
}

}  // namespace vexil_ui::menu
