#include "vexil_ui/windows/screenshots/history/model.h"

#include <algorithm>
#include <unordered_map>

#include "vexil_core/utf8.h"

namespace vexil_ui::windows::screenshots::history {

namespace {

using Kind = HistoryConfirm::Kind;

// Removes the entries whose path key is in `keys`, keeping the order of the rest.
const std::string& key_of(const HistoryEntry& e) { return e.key; }
std::string key_of(const ShotEntry& e) { return path_key(e.path); }

template <class T>
void drop_keys(std::vector<T>& list, const std::unordered_set<std::string>& keys) {
  std::erase_if(list, [&](const T& e) { return keys.count(key_of(e)) != 0; });
}

void fill_keys(std::vector<HistoryEntry>& list) {
  for (HistoryEntry& e : list)
    if (e.key.empty()) e.key = path_key(e.path);
}

}  // namespace

std::string path_key(const Path& path) {
  std::string key = path.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

bool HistoryConfirm::confirms_row(const Path& p) const {
  return kind == Kind::DeleteOne && path_key(path) == path_key(p);
}

void Selection::retain(const std::unordered_set<std::string>& keep) {
  std::erase_if(keys_, [&](const std::string& k) { return keep.count(k) == 0; });
}

std::string entry_name(const Path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !vexil_core::utf8::valid(name))
    return "shot.png";
  return name;
}

Effects Model::start() {
  Effects fx;
  ++generation;
  fx.load_first_page = generation;
  fx.start_spinner = !spinner_running;
  spinner_running = true;
  return fx;
}

Effects Model::reload() {
  loading = entries.empty();
  loading_more = false;
  pending.clear();
  selected.clear();
  confirm = HistoryConfirm::none();
  Effects fx = start();
  fx.notify = true;
  return fx;
}

Effects Model::first_page_landed(uint64_t gen, std::vector<HistoryEntry> built,
                                 std::vector<ShotEntry> rest) {
  if (gen != generation) return {};
  fill_keys(built);
  // A shot listed before keeps its picture: only new or rewritten files are decoded again, so a
  // save with the window open costs one thumbnail, not a page of them.
  std::unordered_map<std::string, const HistoryEntry*> old;
  for (const HistoryEntry& e : entries)
    if (e.thumbnail) old.emplace(e.key, &e);
  Effects fx;
  std::erase_if(built, [&](const HistoryEntry& e) { return deleting.count(e.key) != 0; });
  std::erase_if(rest, [&](const ShotEntry& e) { return deleting.count(path_key(e.path)) != 0; });
  std::unordered_set<std::string> listed;
  for (HistoryEntry& e : built) {
    if (!e.thumbnail) {
      if (auto it = old.find(e.key); it != old.end()) {
        // A rewritten file shows its old picture until the new one lands.
        e.thumbnail = it->second->thumbnail;
        if (it->second->modified == e.modified && e.modified != 0) {
          listed.insert(e.key);
          continue;
        }
      }
    }
    fx.thumbnails.push_back(e.path);
    listed.insert(e.key);
  }
  for (const ShotEntry& e : rest) listed.insert(path_key(e.path));
  entries = std::move(built);
  pending = std::move(rest);
  loading = false;
  loading_more = false;
  selected.retain(listed);
  fx.page_generation = gen;
  fx.notify = true;
  fx.schedule_check = gen;
  return fx;
}

Effects Model::refresh() {
  if (loading) return reload();
  Effects fx;
  fx.read_changes = generation;
  return fx;
}

Effects Model::changes_landed(uint64_t gen, std::vector<ShotEntry> all,
                              std::vector<HistoryEntry> added,
                              std::vector<HistoryEntry> rewritten) {
  if (gen != generation || loading) return {};
  fill_keys(added);
  fill_keys(rewritten);
  std::unordered_set<std::string> present;
  for (const ShotEntry& e : all) {
    std::string key = path_key(e.path);
    if (deleting.count(key) == 0) present.insert(std::move(key));
  }
  Effects fx;
  std::erase_if(entries, [&](const HistoryEntry& e) { return present.count(e.key) == 0; });
  std::unordered_map<std::string, HistoryEntry*> listed;
  for (HistoryEntry& e : entries) listed.emplace(e.key, &e);
  for (HistoryEntry& e : rewritten) {
    const auto it = listed.find(e.key);
    if (it == listed.end()) continue;
    // The old picture stays until the new one lands.
    e.thumbnail = it->second->thumbnail;
    *it->second = std::move(e);
    fx.thumbnails.push_back(it->second->path);
  }
  std::vector<HistoryEntry> top;
  for (HistoryEntry& e : added) {
    if (present.count(e.key) == 0 || listed.count(e.key) != 0) continue;
    listed.emplace(e.key, nullptr);
    fx.thumbnails.push_back(e.path);
    top.push_back(std::move(e));
  }
  entries.insert(entries.begin(), std::make_move_iterator(top.begin()),
                 std::make_move_iterator(top.end()));
  // The rest of the library, in its order, waits for the pages below the rows.
  pending.clear();
  std::unordered_set<std::string> kept;
  for (ShotEntry& e : all) {
    std::string key = path_key(e.path);
    if (present.count(key) == 0) continue;
    kept.insert(key);
    if (listed.count(key) == 0) pending.push_back(std::move(e));
  }
  selected.retain(kept);
  if (confirm.kind == Kind::DeleteOne && kept.count(path_key(confirm.path)) == 0)
    confirm = HistoryConfirm::none();
  fx.page_generation = gen;
  fx.notify = true;
  fx.schedule_check = gen;
  return fx;
}

Effects Model::load_more_if_near_end(ScrollState scroll) {
  if (loading || loading_more || pending.empty()) return {};
  const double scrolled = std::max(scroll.scrolled, 0.0);
  const double room = std::max(scroll.room, 0.0);
  if (room > kNearEnd && scrolled + kNearEnd < room) return {};
  loading_more = true;
  Effects fx = ensure_spinner();
  fx.notify = true;
  const size_t n = std::min(kPageSize, pending.size());
  fx.next_page.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
  fx.page_generation = generation;
  return fx;
}

Effects Model::next_page_landed(uint64_t gen, std::vector<HistoryEntry> built) {
  if (gen != generation) return {};
  fill_keys(built);
  Effects fx;
  // Entries deleted while the page was built are not shown again.
  std::unordered_set<std::string> waiting;
  for (const ShotEntry& e : pending) waiting.insert(path_key(e.path));
  std::unordered_set<std::string> landed;
  for (HistoryEntry& e : built) {
    if (waiting.count(e.key) == 0 || !landed.insert(e.key).second) continue;
    fx.thumbnails.push_back(e.path);
    entries.push_back(std::move(e));
  }
  drop_keys(pending, landed);
  loading_more = false;
  fx.page_generation = gen;
  fx.notify = true;
  fx.schedule_check = gen;
  return fx;
}

Effects Model::thumbnail_landed(uint64_t gen, const Path& path,
                                std::shared_ptr<const RenderImage> thumbnail) {
  if (gen != generation) return {};
  const std::string key = path_key(path);
  Effects fx;
  for (HistoryEntry& e : entries) {
    if (e.key != key) continue;
    e.thumbnail = thumbnail;
    fx.notify = true;
  }
  return fx;
}

Effects Model::scheduled_check(uint64_t gen, ScrollState scroll) {
  if (gen != generation) return {};
  return load_more_if_near_end(scroll);
}

bool Model::all_selected() const {
  if (entries.empty() || selected.empty()) return false;
  return std::all_of(entries.begin(), entries.end(),
                     [&](const HistoryEntry& e) { return selected.contains_key(e.key); });
}

Effects Model::toggle_select_all() {
  if (!entries.empty()) {
    const bool all = std::all_of(entries.begin(), entries.end(), [&](const HistoryEntry& e) {
      return selected.contains_key(e.key);
    });
    for (const HistoryEntry& e : entries) {
      if (all)
        selected.erase(e.path);
      else
        selected.insert(e.path);
    }
  }
  confirm = HistoryConfirm::none();
  Effects fx;
  fx.notify = true;
  return fx;
}

Effects Model::toggle_selected(const Path& path) {
  if (selected.contains(path))
    selected.erase(path);
  else
    selected.insert(path);
  if (confirm.kind == Kind::DeleteSelected || confirm.kind == Kind::ClearAll)
    confirm = HistoryConfirm::none();
  Effects fx;
  fx.notify = true;
  return fx;
}

Effects Model::arm_delete_one(const Path& path) {
  confirm = HistoryConfirm::delete_one(path);
  Effects fx;
  fx.notify = true;
  return fx;
}

Effects Model::delete_one(const Path& path) {
  Effects fx;
  fx.delete_paths.push_back(path);
  selected.erase(path);
  const std::unordered_set<std::string> keys{path_key(path)};
  drop_keys(entries, keys);
  drop_keys(pending, keys);
  deleting.insert(keys.begin(), keys.end());
  confirm = HistoryConfirm::none();
  fx.notify = true;
  fx.schedule_check = generation;
  return fx;
}

Effects Model::delete_selected() {
  Effects fx;
  fx.notify = true;
  if (confirm.kind != Kind::DeleteSelected) {
    confirm = HistoryConfirm::delete_selected();
    return fx;
  }
  std::unordered_set<std::string> keys;
  for (std::string& k : selected.keys()) {
    fx.delete_paths.emplace_back(k);
    keys.insert(std::move(k));
  }
  drop_keys(entries, keys);
  drop_keys(pending, keys);
  deleting.insert(keys.begin(), keys.end());
  selected.clear();
  confirm = HistoryConfirm::none();
  fx.schedule_check = generation;
  return fx;
}

Effects Model::clear_all() {
  Effects fx;
  fx.notify = true;
  if (confirm.kind != Kind::ClearAll) {
    confirm = HistoryConfirm::clear_all();
    return fx;
  }
  fx.clear_library = true;
  for (const HistoryEntry& e : entries) {
    deleting.insert(e.key);
    fx.delete_paths.push_back(e.path);
  }
  for (const ShotEntry& e : pending) {
    deleting.insert(path_key(e.path));
    fx.delete_paths.push_back(e.path);
  }
  entries.clear();
  pending.clear();
  selected.clear();
  confirm = HistoryConfirm::none();
  return fx;
}

void Model::deletion_done(const std::vector<Path>& paths) {
  for (const Path& p : paths) deleting.erase(path_key(p));
}

Effects Model::begin_opening() {
  opening = true;
  Effects fx = ensure_spinner();
  fx.notify = true;
  return fx;
}

Effects Model::end_opening() {
  opening = false;
  Effects fx;
  fx.notify = true;
  return fx;
}

bool Model::spinner_tick() {
  spinner_phase += 1.0f / 14.0f;
  spinner_phase -= static_cast<float>(static_cast<int>(spinner_phase));
  const bool busy = loading || loading_more || opening;
  if (!busy) spinner_running = false;
  return busy;
}

Effects Model::ensure_spinner() {
  Effects fx;
  if (!spinner_running) {
    spinner_running = true;
    fx.start_spinner = true;
  }
  return fx;
}

}  // namespace vexil_ui::windows::screenshots::history
