#include "vexil_ui/windows/screenshots/history/layout.h"

#include <unordered_map>

namespace vexil_ui::windows::screenshots::history {

std::vector<std::string> row_keys(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  std::unordered_map<std::string, size_t> seen;
  for (const HistoryEntry& e : entries) {
    const size_t n = ++seen[e.name];
    keys.push_back(n == 1 ? e.name : e.name + "-" + std::to_string(n));
  }
  return keys;
}

WindowLook window_look(const Model& model) {
  using Kind = HistoryConfirm::Kind;
  WindowLook look;
  const bool any = !model.entries.empty();
  look.body = any ? WindowLook::Body::List
                  : (model.loading ? WindowLook::Body::Loading : WindowLook::Body::Empty);
  look.clear_button = any;
  look.clear_danger = model.confirm.kind == Kind::ClearAll;
  look.clear_key = look.clear_danger ? "shot-history-clear-confirm" : "shot-history-clear-all";
  look.selection_bar = any;
  look.all_selected = model.all_selected();
  look.selection_count = model.selected.size();
  look.select_key = look.selection_count > 0 ? "shot-history-selected" : "shot-history-select-all";
  look.delete_button = any && look.selection_count > 0;
  look.delete_danger = model.confirm.kind == Kind::DeleteSelected;
  look.delete_key =
      look.delete_danger ? "shot-history-delete-confirm" : "shot-history-delete-selected";
  look.more_row = any && model.loading_more;
  look.opening = model.opening;
  return look;
}

RowLook row_look(const HistoryEntry& entry, const Model& model) {
  return {model.selected.contains_key(entry.key), model.confirm.confirms_row(entry.path)};
}

}  // namespace vexil_ui::windows::screenshots::history
