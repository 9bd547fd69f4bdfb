// Feeds arbitrary bytes to the reader of a stored annotation layer on both read paths. The two
// paths must agree, and a layer that reads must, after the conversion to the editor's layer,
// write a text that reads back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/overlay/wire.h"
#include "vexil_core/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace json = vexil_core::json;
  using vexil_app::overlay::OverlayLayer;
  using vexil_app::overlay::OverlayLayerWire;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto wire = json::from_json<OverlayLayerWire>(text);
  if (auto tree = json::parse_value(text); tree.ok()) {
    auto by_value = json::from_value<OverlayLayerWire>(*tree);
    // Repeated keys fail the text path and not the value path; otherwise both agree.
    if (wire.ok() && (!by_value.ok() || !(*by_value == *wire))) __builtin_trap();
  }
  if (!wire.ok()) return 0;
  const OverlayLayer layer(*wire);
  auto written = json::to_json(OverlayLayerWire(layer));
  if (!written.ok()) return 0;  // a font name or text that is not UTF-8 cannot be written
  auto again = json::from_json<OverlayLayerWire>(*written);
  if (!again.ok()) __builtin_trap();
  auto twice = json::to_json(OverlayLayerWire(OverlayLayer(*again)));
  if (!twice.ok() || *twice != *written) __builtin_trap();
  return 0;
}
