#include "vexil_ui/windows/screenshots/editor/layers/ordering.h"

#include <QString>
#include <algorithm>

namespace vexil_ui::windows::screenshots::editor::layers {

namespace {

// Incomparable values (NaN) count as equal.
bool before(float a, float b) { return a < b; }

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

}  // namespace

void sort_for_distribute(std::vector<LayerBox>& boxes, Axis axis) {
  std::stable_sort(boxes.begin(), boxes.end(), [axis](const LayerBox& a, const LayerBox& b) {
    return axis == Axis::Horizontal ? before(a.x, b.x) : before(a.y, b.y);
  });
}

std::vector<std::string> order_font_names(const std::vector<std::string>& names) {
  struct Keyed {
    std::string key;
    std::string name;
  };
  std::vector<Keyed> kept;
  for (const auto& name : names) {
    const std::string t = trimmed(name);
    if (t.empty() || t.front() == '.' || ascii_lower(t) == "lastresort") continue;
    // Unicode lower case, compared as UTF-8 bytes.
    kept.push_back({QString::fromStdString(name).toLower().toStdString(), name});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<std::string> out;
  for (auto& k : kept)
    if (out.empty() || ascii_lower(out.back()) != ascii_lower(k.name))
      out.push_back(std::move(k.name));
  return out;
}

std::vector<std::size_t> stop_draw_order(std::size_t count, std::size_t selected) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < count; ++i)
    if (i != selected) order.push_back(i);
  if (selected < count) order.push_back(selected);
  return order;
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
