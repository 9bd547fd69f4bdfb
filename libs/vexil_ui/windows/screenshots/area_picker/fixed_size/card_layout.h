// The fixed-size card as pure layout: the backdrop over the picker, the 360-point card centred
// on it with its header, the Position, Size and Delay rows (check boxes, numeric fields with
// steppers, the aspect lock), the footer with the preset button, Cancel and Apply, and the
// presets drop-down above the button. Items carry the ids the picker routes presses by.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

inline constexpr float kCardWidth = 360;

struct Box {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool holds(float px, float py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  friend bool operator==(const Box&, const Box&) = default;
};

enum class CardPart : uint8_t {
  Scrim,
  Card,
  Header,  // the title, over the header's divider
  Close,
  Check,    // a check box: `on` ticked
  Label,    // a row's label
  Field,    // a numeric field: `text`, `on` active
  Stepper,  // `text` "up" or "down"
  Note,     // small secondary text
  PresetButton,
  Cancel,
  Apply,
  Drop,   // the presets drop-down
  Entry,  // a drop-down entry: `on` the current preset
  Divider,
};

struct CardItem {
  std::string id;
  CardPart part = CardPart::Card;
  Box rect;
  std::string text;
  bool on = false;
  bool enabled = true;
  // The field being typed: its selection (anchor, caret), so that a caret move repaints it.
  size_t anchor = 0;
  size_t caret = 0;
  friend bool operator==(const CardItem&, const CardItem&) = default;
};

// The texts the card shows, looked up by the caller in the current language.
struct CardTexts {
  std::string title = "Custom Screenshot";
  std::string position = "Position";
  std::string size = "Size";
  std::string delay = "Delay";
  std::string lock = "Lock aspect ratio";
  std::string secs = "sec";
  std::string presets = "Presets";
  std::string save_preset = "Save as preset\u2026";
  std::string manage = "Manage presets\u2026";
  std::string cancel = "Cancel";
  std::string apply = "Apply";
};

// The items in paint order over a W × H picker.
std::vector<CardItem> card_items(const FixedSizeEditor& editor,
                                 const std::vector<FixedSizePreset>& presets,
                                 const CardTexts& texts, float view_width, float view_height);
// The item a press belongs to: the topmost holding the point (the scrim swallows the rest).
const CardItem* card_item_at(const std::vector<CardItem>& items, float px, float py);

// The field of a "fixed-num-…" or "fixed-step-…" id and the step of a stepper; none for others.
std::optional<Field> field_of_id(std::string_view id);
int step_of_id(std::string_view id);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
