#include "vexil_ui/windows/screenshots/editor/layers/selection.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <set>

namespace vexil_ui::windows::screenshots::editor::layers {

using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::LayerList;
using vexil_app::shot_annotate::ShotLayer;

namespace {

constexpr float kPasteOffset = 0.03f;

std::mutex g_clipboard_lock;
std::vector<ShotLayer> g_clipboard;

}  // namespace

uint32_t free_group_id(const LayerList& layers) {
  std::set<uint32_t> used;
  for (const ShotLayer& l : layers)
    if (l.group) used.insert(*l.group);
  if (used.empty()) return 1;
  const uint32_t top = *used.rbegin();
  if (top < std::numeric_limits<uint32_t>::max()) return top + 1;
  uint32_t id = 1;
  for (uint32_t u : used) {
    if (u > id) break;
    if (u == id) ++id;
  }
  return id;
}

bool group_selection(AnnotateState& state) {
  const auto selected = selected_layers(state);
  std::vector<std::size_t> present;
  for (std::size_t i : selected)
    if (i < state.doc.layers().size()) present.push_back(i);
  if (present.size() < 2) return false;
  push_undo(state);
  const uint32_t id = free_group_id(state.doc.layers());
  auto& list = state.doc.layers_mut();
  for (std::size_t i : present) list[i].group = id;
  state.changed = true;
  return true;
}

bool ungroup_selection(AnnotateState& state) {
  std::set<uint32_t> ids;
  const auto& layers = state.doc.layers();
  for (std::size_t i : selected_layers(state))
    if (i < layers.size() && layers[i].group) ids.insert(*layers[i].group);
  if (ids.empty()) return false;
  push_undo(state);
  for (ShotLayer& l : state.doc.layers_mut())
    if (l.group && ids.count(*l.group)) l.group.reset();
  state.changed = true;
  return true;
}

void copy_layers(const AnnotateState& state) {
  const auto selected = selected_layers(state);
  if (selected.empty()) return;
  std::vector<ShotLayer> copies;
  for (std::size_t i : selected)
    if (i < state.doc.layers().size()) copies.push_back(state.doc.layers()[i]);
  std::lock_guard lock(g_clipboard_lock);
  g_clipboard = std::move(copies);
}

bool paste_layers(AnnotateState& state) {
  std::vector<ShotLayer> layers;
  {
    std::lock_guard lock(g_clipboard_lock);
    layers = g_clipboard;
  }
  if (layers.empty()) return false;
  push_undo(state);
  insert_layers(state, std::move(layers), kPasteOffset, kPasteOffset);
  state.preview_dirty = true;
  state.changed = true;
  return true;
}

void insert_layers(AnnotateState& state, std::vector<ShotLayer> layers, float dx, float dy) {
  if (layers.empty()) return;
  // Each group of the pasted layers becomes a new one, apart from the groups already here.
  std::map<uint32_t, uint32_t> fresh;
  LayerList seen = state.doc.layers();
  const std::size_t first = state.doc.layers().size();
  for (ShotLayer& l : layers) {
    if (l.group) {
      auto it = fresh.find(*l.group);
      if (it == fresh.end()) {
        const uint32_t id = free_group_id(seen);
        it = fresh.emplace(*l.group, id).first;
        ShotLayer marker;
        marker.group = id;
        seen.push_back(std::move(marker));
      }
      l.group = it->second;
    }
    if (l.mode == OverlayMode::step) state.doc.write_next_step_label(l.layer);
    state.doc.layers_mut().push_back(std::move(l));
    state.doc.patch_translate(state.doc.layers().size() - 1, dx, dy);
  }
  state.selected_layer = first;
  state.extra_selected.clear();
  for (std::size_t i = first + 1; i < state.doc.layers().size(); ++i)
    state.extra_selected.push_back(i);
}

void clear_layer_clipboard() {
  std::lock_guard lock(g_clipboard_lock);
  g_clipboard.clear();
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
