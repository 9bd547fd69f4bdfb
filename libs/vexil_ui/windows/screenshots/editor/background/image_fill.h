// The background's picture from a file, without Qt: the two colours taken from the picture, the
// choice put into the editor's record, the picture taken away again, and the size of the
// thumbnail the tab shows. Decoding happens on a worker lane (see `sample_picture_file`); these
// functions only apply its answer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "vexil_ui/windows/screenshots/editor/background/ops.h"

namespace vexil_ui::windows::screenshots::editor::background {

struct PictureColours {
  std::string first;   // the pixel at (w / 4, h / 4), "#RRGGBB"
  std::string second;  // the pixel at (3w / 4, 3h / 4)
  friend bool operator==(const PictureColours&, const PictureColours&) = default;
};

// The two colours of a straight BGRA picture (alpha ignored); none for an empty picture or a
// buffer shorter than its size says.
std::optional<PictureColours> sample_colours(std::span<const uint8_t> bgra, uint32_t width,
                                             uint32_t height);

// Decodes the file and samples it; none when it cannot be read or decoded. Blocking: call it on a
// worker lane, never on the main thread.
std::optional<PictureColours> sample_picture_file(const std::filesystem::path& path);

struct ImageChoice {
  std::filesystem::path path;
  std::optional<PictureColours> colours;  // none: the file did not decode
};

// The chosen file becomes the image fill: fill image, the path stored, the colours taken when the
// file decoded (else kept). Nothing without a background. A path that is not UTF-8 is not stored
// (a stored look must read back as the same path): the notice "shot-overlay-bad-image" and no
// other change. Never an undo step.
Effect apply_bg_image(AnnotateState& state, const ImageChoice& choice);
// The picture is taken away; the fill stays image. Nothing without a background.
Effect remove_bg_image(AnnotateState& state);

// The thumbnail's size for a w x h picture: scaled down (never up) to fit 192 x 96, each side
// rounded and at least 1 px.
std::pair<uint32_t, uint32_t> thumbnail_size(uint32_t width, uint32_t height);

}  // namespace vexil_ui::windows::screenshots::editor::background
