// The desktop stage: tidies the screen before a recording or a screenshot (desktop icons,
// Control Center items, the Dock, the menu bar, other applications) and puts it back afterwards.
// The previous state is recorded in recording-stage.json in the configuration folder before
// anything changes, so a stage left behind by a crash is put back at the next launch or before
// the next stage.
//
// A stage made with a command runner alone changes preferences and applications through child
// processes (`defaults`, `killall`, `osascript`) run with an argument list and waited for;
// failures are ignored. A stage made with a window layer (the program's, on X11) can only hide
// other applications: it iconifies their visible windows through the window manager, records
// exactly which, and maps those back on restore; desktop icons, the Dock, the menu bar and
// Control Center items have no counterpart there and are left alone. Without a window manager it
// has nothing it can do.
//
// Apply and restore never run at the same time: each holds the stage's work lock throughout.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/settings/recording.h"
#include "vexil_core/json/error.h"
#include "vexil_core/process.h"
#include "vexil_core/result.h"

namespace vexil_capture {
class AppWindows;
}  // namespace vexil_capture

namespace vexil_app::recording_stage {

using settings::StageOptions;

// True when the options hide nothing (all four flags false, no Control Center item).
bool nothing_to_do(const StageOptions& options);

// The previous state, as recorded in recording-stage.json. A part the stage did not touch is
// absent; a previous value that could not be read is absent.
struct DesktopGlim {
  std::optional<bool> previous;  // Finder's CreateDesktop
  friend bool operator==(const DesktopGlim&, const DesktopGlim&) = default;
};
struct DockGlim {
  std::optional<bool> previous_autohide;
  std::optional<double> previous_delay;  // seconds
  friend bool operator==(const DockGlim&, const DockGlim&) = default;
};
struct MenuBarGlim {
  std::optional<bool> previous;  // _HIHideMenuBar of the global domain
  friend bool operator==(const MenuBarGlim&, const MenuBarGlim&) = default;
};
using ControlCenterItems = std::vector<std::pair<std::string, std::optional<int32_t>>>;
// A window the stage iconified: its id and its application's class name, so that an id the
// server has given to another window since is left alone.
struct IconifiedWindow {
  uint32_t id = 0;
  std::string app;
  friend bool operator==(const IconifiedWindow&, const IconifiedWindow&) = default;
};

struct StageGlimshot {
  std::optional<DesktopGlim> desktop;
  std::optional<ControlCenterItems> control_center;
  std::optional<DockGlim> dock;
  std::optional<MenuBarGlim> menu_bar;
  bool other_apps = false;
  // The windows iconified through the window manager, front to back; absent when the stage did
  // not go through one (the key is then left out of the file).
  std::optional<std::vector<IconifiedWindow>> iconified_windows;
  friend bool operator==(const StageGlimshot&, const StageGlimshot&) = default;

  // The file's text: pretty JSON, all five keys, untouched parts null. None when it cannot be
  // written.
  std::optional<std::string> serialize() const;
  // The record of a file's text, or why it does not read.
  static vexil_core::Result<StageGlimshot, vexil_core::json::ReadError> parse(
      std::string_view text);
};

// A stage with its own runner, state file and flags. The program uses the process-wide one
// (stage()); tests make their own.
class DesktopStage {
 public:
  DesktopStage(vexil_core::process::CommandRunner& runner, std::filesystem::path state_file);
  // A stage that hides other applications through the window manager, and nothing else; windows
  // of the process `own_pid` stay.
  DesktopStage(vexil_capture::AppWindows& windows, std::filesystem::path state_file,
               int32_t own_pid);
  // Waits for the background threads this stage started.
  ~DesktopStage();
  DesktopStage(const DesktopStage&) = delete;
  DesktopStage& operator=(const DesktopStage&) = delete;

  // Applies the stage on the calling thread: restores a leftover record first, records the
  // previous state and, once the record is written, changes the desktop. True when it applied
  // one; false when there was nothing to do, a stage is already applied or the record could not
  // be written.
  bool apply_stage(const StageOptions& options);
  // Puts back the recorded state on the calling thread and deletes the record afterwards;
  // nothing when there is none. A record that does not read is deleted.
  void restore_stage();
  // apply_stage on a detached thread "vexil-stage-apply"; nothing when the options have nothing
  // to do.
  void apply_in_background(StageOptions options);
  // restore_stage on a detached thread "vexil-stage-restore".
  void restore_in_background();
  // apply_stage; when it applied, the stage belongs to the screenshot. True when the screen
  // changed.
  bool apply_for_screenshot(const StageOptions& options);
  // Restores in the background when the applied stage belongs to a screenshot.
  void restore_if_shot_owned();

  void set_desktop_icons_visible(bool visible);
  // Hides the icons unless the preference reads false; returns the new visibility.
  bool toggle_desktop_icons();
  void set_menu_bar_autohide(bool hide);
  // `defaults read domain key` as a boolean: "1", "YES", "true" / "0", "NO", "false"; none when
  // the tool fails or prints anything else.
  std::optional<bool> read_defaults_bool(std::string_view domain, std::string_view key);
  void write_defaults_bool(std::string_view domain, std::string_view key, bool value);
  void write_control_center_item(std::string_view item, int32_t value);
  void set_dock_autohide_delay(double seconds);
  void restart_control_center();
  // killall Dock, except once quitting has begun.
  void restart_dock();

  // What of `options` this stage can do here: all of it with a command runner; with a window
  // layer, hiding other applications when a window manager runs, nothing else.
  StageOptions supported(const StageOptions& options);
  // Whether this stage can hide other applications' windows.
  bool can_hide_other_apps();
  // Whether this stage changes preferences (desktop icons, Dock, menu bar, Control Center).
  bool has_preferences() const { return windows_ == nullptr; }

  bool applied() const;
  bool shot_owned() const;
  const std::filesystem::path& state_file() const { return state_file_; }
  // Waits until no background thread of this stage runs.
  void wait_idle();

 private:
  // The restore itself; the caller holds work_mu_.
  void restore_locked();
  // Moves a saved stage that cannot be used aside and tells the log why.
  void set_aside_damaged(const std::string& why);
  void run(std::string_view program, std::vector<std::string> args);
  // The trimmed standard output of a command that exited with status 0.
  std::optional<std::string> read_output(std::string_view program, std::vector<std::string> args);
  void spawn(const char* name, std::function<void()> body);
  // The visible ordinary windows of other processes, front to back.
  std::vector<IconifiedWindow> other_app_windows();
  // Maps back those of `saved` that are still there, still iconic and still the same program's.
  void restore_windows(const std::vector<IconifiedWindow>& saved);

  vexil_core::process::CommandRunner& runner_;
  vexil_capture::AppWindows* windows_ = nullptr;
  int32_t own_pid_ = 0;
  std::filesystem::path state_file_;
  std::mutex work_mu_;  // held for a whole apply or restore
  mutable std::mutex applied_mu_;
  bool stage_applied_ = false;
  mutable std::mutex shot_owned_mu_;
  bool stage_shot_owned_ = false;
  std::mutex threads_mu_;
  std::condition_variable threads_cv_;
  int running_threads_ = 0;
};

// The process-wide stage: the X server's window manager and config_dir() / "recording-stage.json".
DesktopStage& stage();

// The operations of the process-wide stage.
bool apply_stage(const StageOptions& options);
void restore_stage();
void apply_in_background(StageOptions options);
void restore_in_background();
bool apply_for_screenshot(const StageOptions& options);
void restore_if_shot_owned();
bool toggle_desktop_icons();
void set_menu_bar_autohide(bool hide);
// Whether the process-wide stage can hide other applications (a window manager runs), and whether
// it offers the desktop-icon, Dock, menu-bar and Control Center parts (never on X11).
bool can_hide_other_apps();
bool has_preferences();

// A float as `defaults write -float` takes it: plain decimal notation, the shortest text that
// reads back to the same number, "0" for zero.
std::string format_plain_float(double v);

}  // namespace vexil_app::recording_stage
