// The input events of recording bundles of the older layout, one JSON object per line of
// events.jsonl: {"type": "cursor_move" | "click" | "key_press", ...fields of the kind}, or an
// array of the kind's name followed by its fields in order. The events are the capture
// component's (vexil_capture/input.h). The program only reads these lines (to learn a bundle's
// duration); it never writes them.
#pragma once

#include <cstdint>
#include <string_view>

#include "vexil_app/project/mouse_button.h"
#include "vexil_capture/input.h"
#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_core::json {
class TextReader;
}

namespace vexil_app::project {

using vexil_capture::CaptureEvent;
using vexil_capture::Click;
using vexil_capture::CursorMove;
using vexil_capture::KeyPress;

// Milliseconds from the start of the recording.
uint64_t event_t_ms(const CaptureEvent& event);

// One line of events.jsonl; only white space may follow the event.
vexil_core::Result<CaptureEvent, vexil_core::json::ReadError> capture_event_from_json_line(
    std::string_view line);

// Reads one event at the reader's position (the text path).
vexil_core::Result<void, vexil_core::json::ReadError> deserialize_from_json(
    vexil_core::json::TextReader& r, CaptureEvent& out);

}  // namespace vexil_app::project
