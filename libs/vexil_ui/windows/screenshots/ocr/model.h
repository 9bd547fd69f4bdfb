// The text window's model without Qt: where the window goes, how recognised lines are fitted over
// the shot, the selection across lines and the text it copies, the backdrop and toggle by mode,
// and where the context menu opens. All sizes in points unless named pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_capture/ocr.h"

namespace vexil_ui::windows::screenshots::ocr {

// The drag strip above the shot's area and the toolbar below it.
inline constexpr double kStripHeight = 22;
inline constexpr double kToolbarHeight = 44;
inline constexpr double kMinContent = 48;
inline constexpr double kMenuWidth = 168;
inline constexpr double kMenuHeight = 68;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The window over a capture rectangle: content max(w, 48) × max(h, 48) with the strip and the
// toolbar; its top moves up by the strip but never above 0.
Rect window_rect(const Rect& capture);
// The content block: max(w, 48) × max(h, 48).
std::pair<double, double> content_size(const Rect& capture);

// One recognised line placed over the content block.
struct LineBox {
  double left = 0, top = 0, width = 0, height = 0;
  double font_size = 0;
  // The width the recogniser found for the line's ink (its box), which the drawn text is
  // stretched to; `width` may be wider (the estimate of the text's width).
  double recognised_width = 0;
};
// Estimated width of `text` at `font_size`: 0.55 em for ASCII (four for a tab), 1.05 em for any
// other character.
double text_width(std::string_view text, double font_size);
// The line's place, or nothing when it is too small to draw (its index still counts).
std::optional<LineBox> fit_line(const vexil_capture::OcrLine& line, uint32_t shot_pixel_width,
                                double capture_width);

// A selection: none, a range (anchor and head as line index and byte offset), or all lines.
struct Caret {
  size_t line = 0;
  size_t byte = 0;
  friend auto operator<=>(const Caret&, const Caret&) = default;
};
struct OcrSelection {
  enum class Kind : uint8_t { None = 0, Range = 1, All = 2 };
  Kind kind = Kind::None;
  bool dragging = false;
  Caret anchor;
  Caret head;
  friend bool operator==(const OcrSelection&, const OcrSelection&) = default;
};

// Whether something is selected (always in translate mode).
bool has_selection(const OcrSelection& selection, bool translate);
// The bytes of line `index` the selection covers, as [start, end).
std::optional<std::pair<size_t, size_t>> covered_range(const OcrSelection& selection, size_t index,
                                                       std::string_view text);
// The text a copy takes; nothing when there is none. A cut inside a UTF-8 character leaves that
// line out (a single-line range is then nothing).
std::optional<std::string> selection_text(const OcrSelection& selection,
                                          const std::vector<vexil_capture::OcrLine>& lines);
// Whether the text holds anything but white space (copies of blank text are dropped).
bool worth_copying(std::string_view text);
// All words joined with single spaces (the one-line form of recognised text).
std::string joined_words(std::string_view text);

// Where the menu opens for a press at (x, y) in a window of w × h: inside by 6 where it fits.
std::pair<double, double> menu_position(double x, double y, double w, double h);

// What lies under the lines and what the toggle offers.
struct Backdrop {
  enum class Picture : uint8_t { None, Shot, Translated };
  Picture picture = Picture::None;
  bool lines = false;   // lines drawn
  bool labels = false;  // lines on light labels, card border light
  // Views of string literals: compared by their text, not their address.
  std::string_view toggle_key;
  std::string_view toggle_icon;
  friend bool operator==(const Backdrop&, const Backdrop&) = default;
};
Backdrop backdrop(bool translate, bool busy, bool show_original, bool has_translated);

// The message key of a target language's name, 0 to 4.
const char* lang_key(vexil_app::settings::TranslateLang lang);

// A BGRA buffer for drawing: sides below 2 become 1; a short buffer gives opaque black.
std::vector<uint8_t> display_pixels(const std::vector<uint8_t>& bgra, uint32_t& width,
                                    uint32_t& height);

}  // namespace vexil_ui::windows::screenshots::ocr
