// The floating cards' geometry and pictures, without Qt: the thumbnail box and window sizes, the
// stacking offsets, the rows of tall shots that feed the thumbnail, and the frosted backdrop
// shown while hovered.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/screenshot/shortfall.h"

namespace vexil_ui::windows::screenshots::card {

inline constexpr double kWindowWidth = 232;
inline constexpr double kGap = 10;
inline constexpr uint32_t kThumbMaxSide = 2048;
inline constexpr uint32_t kBackdropWidth = 360;
inline constexpr float kBackdropSigma = 12;
// The band under the thumbnail of a shot that lacks part of its page: a gap and two lines.
inline constexpr double kNoteGap = 4;
inline constexpr double kNoteHeight = 34;

struct CardSize {
  double box_width = 0;  // the thumbnail box
  double box_height = 0;
  double window_height = 0;  // the window is kWindowWidth wide
  bool large = false;        // the fitted thumbnail fills the box's own size
  double note_height = 0;    // the band under the box that says what the shot lacks (0: none)
  friend bool operator==(const CardSize&, const CardSize&) = default;
};
// With `noted` the window grows by the note's band under the box.
CardSize card_size(uint32_t width, uint32_t height, bool noted = false);

// The catalogue id of the note a card shows under a shot that lacks part of its page; none for a
// whole shot.
std::optional<std::string_view> shortfall_note_id(vexil_app::screenshot::ShotShortfall shortfall);

// How far an older card moves for this one: its window height and the gap.
double stack_step(const CardSize& size);

// The offsets of the open cards, newest first: 0 for the newest, then the running sum of the
// steps of the newer ones; a closing card takes no room (its offset is none).
std::vector<std::optional<double>> stack_offsets(const std::vector<CardSize>& newest_first,
                                                 const std::vector<bool>& closing);

// The rows of a w x h picture that feed the thumbnail: a picture taller than the box's 10:7
// keeps its top round(w / (10/7)) rows.
uint32_t thumb_rows(uint32_t width, uint32_t height);

// The thumbnail's pixels: the top rows (thumb_rows), then the longer side brought to at most
// 2048. None when the buffer is shorter than its size.
std::optional<vexil_app::bgra::Image> thumbnail_pixels(const vexil_app::bgra::Image& source);

// A colour byte of the backdrop: 68 % of the way towards light grey.
uint8_t frost_byte(uint8_t v);

// The hover backdrop: at most 360 wide (triangle filter), a Gaussian blur of sigma 12, every
// colour pulled towards light grey; alpha kept.
vexil_app::bgra::Image frosted_backdrop(const vexil_app::bgra::Image& image);

}  // namespace vexil_ui::windows::screenshots::card
