// What the history window shows for a state, without Qt: the element ids of the rows, which
// parts of the window exist, their message ids and whether a button asks for confirmation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/history/model.h"

namespace vexil_ui::windows::screenshots::history {

// The window's size in points.
inline constexpr int kWidth = 680;
inline constexpr int kHeight = 560;

// The id suffix of each row: the entry's name, and for the second and later rows of one name
// "-2", "-3", ... in list order, so that no two rows share an id.
std::vector<std::string> row_keys(const std::vector<HistoryEntry>& entries);

struct WindowLook {
  enum class Body { Loading, Empty, List };
  Body body = Body::Loading;
  bool clear_button = false;
  std::string_view clear_key;  // "shot-history-clear-all" or "shot-history-clear-confirm"
  bool clear_danger = false;
  bool selection_bar = false;
  bool all_selected = false;
  size_t selection_count = 0;
  std::string_view select_key;  // "shot-history-select-all" or "shot-history-selected"
  bool delete_button = false;
  std::string_view delete_key;  // "shot-history-delete-selected" or "-delete-confirm"
  bool delete_danger = false;
  bool more_row = false;
  bool opening = false;
};
WindowLook window_look(const Model& model);

// One row's look.
struct RowLook {
  bool selected = false;
  bool confirming = false;  // the row's delete asks for its second click
};
RowLook row_look(const HistoryEntry& entry, const Model& model);

}  // namespace vexil_ui::windows::screenshots::history
