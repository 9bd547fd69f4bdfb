// Opening editors. Every road that ends in the editor calls one of the first three functions:
// a finished shot (with the picker's annotations when the shot came from the area picker), a
// loaded package, or a package file (read on the worker pool; a package that cannot be read
// gives the toast "shot-package-open-failed" and no window). Each new editor opens 1432 x 800
// centred in the primary screen, 32 px further right and down per open editor; a shot taller
// than flow::kMaxAnnotateHeight is refused with the toast "shot-annotate-too-tall"; a shot taller
// than the picture the editor keeps is shown at a lower scale. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

class ShotAnnotateView;

using LoadedPackage = vexil_app::shot_package::LoadedShotPackage;
using PickerAnnotations = vexil_app::shot_delivery::PickerAnnotations;

// The entry points.
void open_for_image(state::AppState& app, Shot shot,
                    std::shared_ptr<const LoadedPackage> package = nullptr,
                    std::optional<PickerAnnotations> picker = std::nullopt);
void open_package(state::AppState& app, std::shared_ptr<const LoadedPackage> package,
                  std::optional<PickerAnnotations> picker = std::nullopt);
// A file chosen in an editor's open chooser, read on the worker pool: a package path must load
// as a package (never decoded as a picture), any other path as a picture; a failure gives the
// toast "shot-failed" and no window.
void open_chosen_file(state::AppState& app, const std::filesystem::path& path);

// What opening needs of the system; tests replace them.
struct OpenServices {
  // The user's opening look (the default background preset).
  std::function<OpeningLook()> look;
  // The primary screen's available area in px.
  std::function<Rect()> screen_area;
  // Starts the GL device a picture is composed on over a background style (blocking; run on the
  // worker pool), and whether it has been started.
  std::function<bool()> start_renderer;
  std::function<bool()> renderer_started;
  static OpenServices system();
};
OpenServices& open_services();

// An editor opens on a capture with an empty border (transparent or nearly black rows and
// columns) cut off, unless layers already lie on the shot as it is: a package's, or those the
// picker hands over. A picture file opened by the user (a path not written by the capture's own
// save) keeps its full size.
bool keeps_border(const LoadedPackage* package, const std::optional<PickerAnnotations>& picker);
// The shot the editor works on (its raw shot when it carries one) without its empty border.
// Blocking; runs on the worker pool.
Shot without_empty_border(Shot shot);

// Runs `then` now, or, when the editor opens on a background style and the GL device it is
// composed on has not been started yet, once the worker pool has started it: the driver's first
// load holds the dynamic loader's lock, which the window's first paint (starting threads) would
// wait for.
void after_renderer(bool styled, std::function<void()> then);

// Builds and registers one editor now (the open task's step) and shows it in the next turn of
// the event loop; the window.
ShotAnnotateView* present_annotate_window(state::AppState& app, Shot shot,
                                          std::shared_ptr<const LoadedPackage> package,
                                          std::optional<PickerAnnotations> picker);
// Shows a built editor in front, unless it was closed, shown or hidden meanwhile.
void show_built_window(ShotAnnotateView* view);

// The shot a package opens as: its base image, capture rectangle, mode and path.
Shot shot_from_package(const LoadedPackage& package);
// The same, the base image moved out of the package rather than copied (hundreds of megabytes
// for a large picture): for a package just read on a worker, whose base nothing else reads.
Shot take_shot_from_package(LoadedPackage& package);
// A package's document, look, captures and overlays put into a new record.
void restore_package(AnnotateState& state, const LoadedPackage& package);
// The picker's layers (when there are any) and tool put into a new record.
void hand_over(AnnotateState& state, PickerAnnotations picker);

}  // namespace vexil_ui::windows::screenshots::editor
