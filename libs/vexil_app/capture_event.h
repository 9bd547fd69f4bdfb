// The input events of recording bundles of the older layout, one JSON object per line of
// events.jsonl: {"type": "cursor_move" | "click" | "key_press", ...fields of the kind}, or an
// array of the kind's name followed by its fields in order. The program only reads these lines
// (to learn a bundle's duration); it never writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "vexil_app/mouse_button.h"
#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_core::json {
class TextReader;
}

namespace vexil_app::project {

struct CursorMove {
  uint64_t t_ms = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const CursorMove&, const CursorMove&) = default;
};

struct Click {
  uint64_t t_ms = 0;
  double x = 0;
  double y = 0;
  MouseButton button = MouseButton::Left;
  friend bool operator==(const Click&, const Click&) = default;
};

struct KeyPress {
  uint64_t t_ms = 0;
  std::string key;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

struct CaptureEvent {
  std::variant<CursorMove, Click, KeyPress> value;

  // Milliseconds from the start of the recording.
  uint64_t t_ms() const;

  // One line of events.jsonl; only white space may follow the event.
  static vexil_core::Result<CaptureEvent, vexil_core::json::ReadError> from_json_line(
      std::string_view line);

  friend bool operator==(const CaptureEvent&, const CaptureEvent&) = default;
};

// Reads one event at the reader's position (the text path).
vexil_core::Result<void, vexil_core::json::ReadError> deserialize_from_json(
    vexil_core::json::TextReader& r, CaptureEvent& out);

}  // namespace vexil_app::project
