// A finished shot on its way to the user, as every window hands it on: the clipboard (PNG or a
// GIF file), the screenshot folder with its history, and the services and state the screenshot
// road shares with the windows (the capture backend, the pointer, the default look, the latest
// shot, the picker's annotations). Main thread only, except where a function says otherwise.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/flow/flow.h"

class QObject;

namespace vexil_ui::windows {

using FinishedShot = vexil_app::shot_delivery::ShotImage;

// What the road works with; tests replace any of them.
struct ShotServices {
  // A fresh capture of a target (blocking: runs in the background job).
  std::function<vexil_core::Result<vexil_app::screenshot::CapturedShot,
                                   vexil_app::screenshot::ScreenshotError>(
      const vexil_capture::CaptureTarget&, const vexil_app::settings::Settings&)>
      capture;
  // The permission gate: true while the screen can be captured.
  std::function<bool()> screen_available;
  // The pointer in global points and the displays in list order.
  std::function<std::optional<vexil_capture::Point>()> pointer;
  std::function<std::vector<vexil_capture::ContentDisplay>()> displays;
  // The default look of finished shots (of the opening background preset).
  std::function<vexil_app::shot_delivery::ShotLook()> look;
  // Runs `fn` after `delay` on the main thread unless `context` is gone: the save dialog's pause
  // and the countdown's seconds.
  std::function<void(std::chrono::milliseconds delay, const QObject* context,
                     std::function<void()> fn)>
      after;
  // The screenshot's desktop stage (blocking: runs on the worker pool), and putting back a stage
  // applied for a shot (returns at once).
  std::function<void(const vexil_app::settings::StageOptions&)> stage_desktop;
  std::function<void()> restore_desktop;
  // The picker opener (the picker's own code fills it); empty: no picker.
  std::function<void(state::AppState&, state::ShotPickerMode, const flow::AreaPickerOptions&)>
      open_area_picker;
  static ShotServices system();
};
ShotServices& shot_services();

// The road's own state beside `AppState`.
struct ShotRuntime {
  std::optional<FinishedShot> latest_shot;
  // Raised by every start and every cancel of a timed shot.
  uint64_t timed_shot_seq = 0;
  // The annotations drawn on the picker of a session, for that session's shot.
  std::optional<vexil_app::shot_delivery::PickerAnnotations> pending_picker_annotations;
  uint64_t picker_session = 0;
  // Raised by every clipboard copy; a copy whose job ends after a later one was started drops.
  uint64_t clipboard_generation = 0;
  // The last capture's failure in its own words (for the log), none once a capture succeeds.
  // The recording bars never show it: the user got the toast.
  std::optional<std::string> last_error;
};
ShotRuntime& shot_runtime();

// Pixels shared by the shot and the windows that show it; `hold` (may be empty) lives as long
// as they do, and large pictures hand their memory back to the system when they go.
vexil_app::shot_delivery::Pixels share_pixels(std::vector<uint8_t> pixels,
                                              std::shared_ptr<const void> hold = nullptr);
// `shot` as a window hands it to another (pin, editor): its pixels copied, with its file, its
// rectangle, how it was taken, whether its look is drawn in and its original.
flow::ShotImage handed_image(const FinishedShot& shot);
// The annotations of `shot`'s picker session, taken out of the runtime; none for another
// session's shot.
std::optional<vexil_app::shot_delivery::PickerAnnotations> take_picker_annotations(
    const FinishedShot& shot);
// One diagnostic line "<step>: err=<text>" (controls escaped) and the toast `toast` ("Screenshot
// failed" when empty: the caller does not know why).
void report_shot_failure(const char* step, const std::string& text, const QString& toast = {});
// The message that tells why a save failed on `error`: the disk is full, the folder cannot be
// written, is missing, something not a regular file is in the way, the history is held by
// another program; "shot-failed" for anything else.
const char* save_failure_message(std::error_code error);
// The text of save_failure_message() for a save into `folder`, naming the folder.
QString save_failure_text(std::error_code error, const std::filesystem::path& folder);

// Puts the shot's PNG on the clipboard (encoded in the background, with `annotations` burnt in);
// "Copied to clipboard" when `toast` is set.
void copy_shot_to_clipboard(
    state::AppState& app, FinishedShot shot, bool toast,
    std::optional<vexil_app::shot_delivery::PickerAnnotations> annotations = std::nullopt);
// Saves into the screenshot folder in the background (with `annotations` burnt in) and tells
// the open history lists; `done` gets the path, or none after the failure was logged and shown.
void save_shot(
    state::AppState& app, FinishedShot shot,
    std::function<void(std::optional<std::filesystem::path>)> done,
    std::optional<vexil_app::shot_delivery::PickerAnnotations> annotations = std::nullopt);

// Puts a GIF file on the clipboard as image/gif with its URI; the file is read in the
// background. `done` (may be empty) gets the error text or an empty string.
void copy_gif_file(const std::filesystem::path& path, std::function<void(std::string)> done);

}  // namespace vexil_ui::windows
