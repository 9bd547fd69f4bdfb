// What the URL commands bring in from files and the clipboard: pictures read and decoded on the
// worker pool within a budget and handed to a window, saved packages opened in the editor, text
// recognised in a picture and copied. Whatever cannot be read is logged and told with a toast.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_ui/flow/flow.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::run::url_commands {

// Reads and decodes an image file on the calling thread: regular files only, within the
// decoder's file and pixel caps (checked from the file's size and the picture's header before
// anything is decoded). With `lease` the decoded bytes are first reserved from its budget
// (waiting for room) and the image holds the lease. A picture of more than `max_pixels` is
// refused from its header. The error says why the picture was refused.
vexil_core::Result<flow::ShotImage, vexil_app::shot_image_overlay::PictureError> load_image_file(
    const std::string& path,
    std::shared_ptr<vexil_app::shot_image_overlay::DecodeBudget::Lease> lease = nullptr,
    uint64_t max_pixels = UINT64_MAX);

// Most pixels of a picture whose text is recognised (8192 x 8192): the recogniser works on
// several copies of it.
inline constexpr uint64_t kMaxTextPixels = uint64_t{1} << 26;

// The message catalogue id of the toast for a picture refused for `error`: its cause, and for a
// file that could not be read, the system's error.
const char* refusal_message_id(const vexil_app::shot_image_overlay::PictureError& error);

// The budget of pictures users bring in through commands: requests admitted at once and
// decoded bytes waiting for their next step.
vexil_app::shot_image_overlay::DecodeBudget& picture_budget();

// "a\tb\n c" → "a b c": runs of Unicode white space become one space, none at the ends.
QString single_spaced(const QString& text);

// Where a picture goes once it is decoded: a pin, the editor, or the overlay of a new shot.
using ImageSink = void (*)(state::AppState&, flow::ShotImage);
void pin_sink(state::AppState& app, flow::ShotImage image);
void annotate_sink(state::AppState& app, flow::ShotImage image);
void present_sink(state::AppState& app, flow::ShotImage image);

// The picture at `path` (without one, the file the chooser answers with) decoded on the pool and
// handed to `sink`; refused, it is logged with its reason and told with a toast.
void image_file_flow(state::AppState& app, std::optional<std::filesystem::path> path,
                     ImageSink sink);
// The text recognised in the picture at `path`, on the clipboard; single-spaced unless
// `keep_linebreaks`. Read and recognised on the pool within the picture budget and
// kMaxTextPixels.
void text_from_file(state::AppState& app, const std::filesystem::path& path, bool keep_linebreaks);
// The clipboard's picture in the editor.
void image_from_clipboard(state::AppState& app);
// Whether `path` names a saved package (".glim", ".annot").
bool is_shot_package(const std::filesystem::path& path);
// A package read on the worker pool, then opened in an editor; one that cannot be read is
// logged and told with a toast.
void package_flow(state::AppState& app, const std::filesystem::path& path);
// A file handed over to open: a package or a picture in the editor; folders, project bundles and
// other files are left alone.
void open_file(state::AppState& app, const std::filesystem::path& path);

}  // namespace vexil_ui::run::url_commands
