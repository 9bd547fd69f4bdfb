#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"

#include <algorithm>
#include <string>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t char_count(std::string_view text) {
  return std::size_t(std::count_if(text.begin(), text.end(),
                                   [](char c) { return !continuation((unsigned char)c); }));
}

// The byte offset of character `n` (the end when past it).
std::size_t byte_of(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuation((unsigned char)text[i])) continue;
    if (chars++ == n) return i;
  }
  return text.size();
}

// The first `n` characters of `text`, and no broken sequence at its end.
std::string_view first_chars(std::string_view text, std::size_t n) {
  return text.substr(0, byte_of(text, n));
}

}  // namespace

void begin_text(PickerAnnotateState& a, vexil_app::overlay::OverlayPoint at) {
  commit_text_edit(a);
  TextEdit edit;
  edit.layer = kNewText;
  edit.at = at;
  a.text_edit = std::move(edit);
  a.selected.reset();
  ++a.revision;
}

std::optional<std::size_t> text_layer_at(const PickerAnnotateState& a,
                                         vexil_app::overlay::OverlayPoint at) {
  const float cw = std::max(a.canvas_width, 1.0f), ch = std::max(a.canvas_height, 1.0f);
  const auto& layers = a.doc.layers();
  for (std::size_t i = layers.size(); i-- > 0;) {
    if (layers[i].mode != vexil_app::overlay::OverlayMode::text || !layers[i].layer.enabled)
      continue;
    const auto box = vexil_app::shot_annotate::layer_pixel_box(layers[i].layer, cw, ch);
    const float x = at.x * cw, y = at.y * ch;
    if (x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height) return i;
  }
  return std::nullopt;
}

bool edit_text_layer(PickerAnnotateState& a, std::size_t index) {
  commit_text_edit(a);
  if (index >= a.doc.layers().size() ||
      a.doc.layers()[index].mode != vexil_app::overlay::OverlayMode::text)
    return false;
  const auto& layer = a.doc.layers()[index].layer;
  const float cw = std::max(a.canvas_width, 1.0f), ch = std::max(a.canvas_height, 1.0f);
  const auto box = vexil_app::shot_annotate::layer_pixel_box(layer, cw, ch);
  // The box types in the layer's own look; the rows then show and change it.
  a.style.color = layer.color.to_hex();
  a.style.size = std::clamp(layer.content().text_size.value_or(std::max(layer.stroke_px, 8.0f)),
                            kMinSize, kMaxSize);
  a.style.second_switch = layer.content().text_bold;
  TextEdit edit;
  edit.layer = index;
  edit.text = layer.content().text;
  edit.caret = edit.anchor = char_count(edit.text);
  edit.at = {box.x / cw, box.y / ch};
  a.text_edit = std::move(edit);
  a.selected = index;
  // The layer leaves the drawing while the box shows it.
  ++a.revision;
  return true;
}

bool replace_edit_text(PickerAnnotateState& a, std::string_view text) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  const std::size_t total = char_count(e.text);
  const std::size_t from = std::min({e.anchor, e.caret, total});
  const std::size_t to = std::min(std::max(e.anchor, e.caret), total);
  const std::size_t room = kMaxTextChars - std::min(kMaxTextChars, total - (to - from));
  const std::string_view kept = first_chars(text, room);
  const std::size_t at = byte_of(e.text, from);
  e.text.replace(at, byte_of(e.text, to) - at, kept);
  e.caret = e.anchor = from + char_count(kept);
  return true;
}

bool erase_before_caret(PickerAnnotateState& a) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  if (e.anchor == e.caret) {
    if (e.caret == 0) return false;
    e.anchor = e.caret - 1;
  }
  return replace_edit_text(a, {});
}

bool move_caret(PickerAnnotateState& a, int step) {
  if (!a.text_edit) return false;
  TextEdit& e = *a.text_edit;
  const long next = std::clamp<long>(long(e.caret) + step, 0, long(char_count(e.text)));
  e.caret = e.anchor = std::size_t(next);
  return true;
}

uint32_t text_box_backdrop(uint32_t rgb) {
  const double luminance = 0.2126 * double((rgb >> 16) & 0xFF) +
                           0.7152 * double((rgb >> 8) & 0xFF) + 0.0722 * double(rgb & 0xFF);
  return luminance > 150 ? 0x141416 : 0xFFFFFF;
}

std::size_t caret_byte(const TextEdit& edit) { return byte_of(edit.text, edit.caret); }

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
