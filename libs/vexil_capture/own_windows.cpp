#include "vexil_capture/own_windows.h"

#include <algorithm>
#include <array>

#include "vexil_core/utf8.h"

namespace vexil_capture::own_windows {

namespace {

struct Row {
  Kind kind;
  std::string_view role;
  bool overlay;            // out of window lists, stills and window picks
  bool capture_interface;  // hidden from screen sharing unless asked for
};

constexpr std::array<Row, 14> kTable = {{
    {Kind::PickerPanel, "Vexil Overlay", true, true},
    {Kind::Shot, "Vexil Shot", true, true},
    {Kind::Camera, "Vexil Camera", true, true},
    {Kind::AreaGuide, "Vexil Area Guide", true, false},
    {Kind::ShotToast, "Vexil Shot Toast", true, true},
    {Kind::ShotScroll, "Vexil Shot Scroll", true, true},
    {Kind::ShotOverlay, "Vexil Shot Overlay", true, true},
    {Kind::ShotOverlayToast, "Vexil Shot Overlay Toast", true, true},
    {Kind::ShotScrollPreview, "Vexil Shot Scroll Preview", true, true},
    {Kind::ShotOcr, "Vexil Shot OCR", false, true},
    {Kind::ShotMenu, "Vexil Shot Menu", false, true},
    {Kind::ShotPin, "Vexil Shot Pin", false, true},
    {Kind::RecordBar, "Vexil Record Bar", false, false},
    {Kind::RegionMini, "Vexil Region Mini", false, true},
}};

const Row& row(Kind kind) { return kTable[static_cast<size_t>(kind)]; }

}  // namespace

std::string_view role(Kind kind) { return row(kind).role; }

std::string picker_panel_role(uint32_t display) {
  return std::string(role(Kind::PickerPanel)) + " " + std::to_string(display);
}

std::optional<Kind> kind_of_role(std::string_view text) {
  const std::string_view t = vexil_core::utf8::trim(text);
  if (t.starts_with(role(Kind::PickerPanel)) &&
      (t.size() == role(Kind::PickerPanel).size() || t[role(Kind::PickerPanel).size()] == ' '))
    return Kind::PickerPanel;
  const auto* found =
      std::find_if(kTable.begin(), kTable.end(), [t](const Row& r) { return r.role == t; });
  if (found == kTable.end()) return std::nullopt;
  return found->kind;
}

bool is_overlay(Kind kind) { return row(kind).overlay; }
bool is_capture_interface(Kind kind) { return row(kind).capture_interface; }
bool ignores_pointer_when_picking(Kind kind) {
  return kind == Kind::PickerPanel || kind == Kind::ShotOverlay;
}

}  // namespace vexil_capture::own_windows
