// The screenshot history window without Qt: the loaded entries and the library entries still
// waiting to be loaded, the selection, the one pending confirmation, the page and load-more rules
// and the generation that keeps a reload from mixing two library reads. Every operation changes
// the record and answers `Effects`, plain data the view carries out (jobs, timers, a repaint).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/screenshot/history.h"

namespace vexil_ui {
struct RenderImage;
}

namespace vexil_ui::windows::screenshots::history {

using Path = std::filesystem::path;
using vexil_app::screenshot::ShotEntry;

// Rows per page, the distance from the end that loads the next page, the pause before a check
// after a page landed, the spinner's tick and the thumbnail's box.
inline constexpr size_t kPageSize = 10;
inline constexpr double kNearEnd = 120;
inline constexpr int kCheckDelayMs = 32;
// How long the window waits after a save before it reads the list, so a burst is read once.
inline constexpr int kBurstMs = 200;
inline constexpr int kSpinnerTickMs = 50;
inline constexpr uint32_t kThumbWidth = 96;
inline constexpr uint32_t kThumbHeight = 60;

// One displayable entry.
struct HistoryEntry {
  Path path;
  std::string key;  // path_key(path): filled in when the entry lands, when empty
  std::optional<vexil_app::screenshot::CaptureRect> capture_rect;
  std::string name;       // the file name, "shot.png" when it is not valid UTF-8
  std::string meta;       // "1920×1080 · 5 minutes ago"
  std::string size_text;  // "1920×1080", kept to write `meta` again in another language
  uint64_t created_unix = 0;
  // The file's last write (0 when unknown): a listed row keeps its thumbnail while it is the same.
  int64_t modified = 0;
  std::shared_ptr<const RenderImage> thumbnail;  // null until it lands, or when it fails
  bool baked = false;
  vexil_app::screenshot::ShotCaptureMode mode = vexil_app::screenshot::ShotCaptureMode::Display;
};

// The one destructive action waiting for its second click.
struct HistoryConfirm {
  enum class Kind { None, DeleteOne, DeleteSelected, ClearAll };
  Kind kind = Kind::None;
  Path path;  // DeleteOne only

  static HistoryConfirm none() { return {}; }
  static HistoryConfirm delete_one(Path p) { return {Kind::DeleteOne, std::move(p)}; }
  static HistoryConfirm delete_selected() { return {Kind::DeleteSelected, {}}; }
  static HistoryConfirm clear_all() { return {Kind::ClearAll, {}}; }
  // Whether the row of `p` asks for its delete confirmation.
  bool confirms_row(const Path& p) const;
  friend bool operator==(const HistoryConfirm&, const HistoryConfirm&) = default;
};

// A path's key for comparing paths component by component: repeated and trailing separators and
// "." components make no difference.
std::string path_key(const Path& path);

// The selected paths, compared by `path_key`.
class Selection {
 public:
  bool contains(const Path& p) const { return keys_.count(path_key(p)) != 0; }
  bool contains_key(const std::string& key) const { return keys_.count(key) != 0; }
  void insert(const Path& p) { keys_.insert(path_key(p)); }
  void erase(const Path& p) { keys_.erase(path_key(p)); }
  void clear() { keys_.clear(); }
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // Keeps only the keys in `keep`.
  void retain(const std::unordered_set<std::string>& keep);
  std::vector<std::string> keys() const { return {keys_.begin(), keys_.end()}; }

 private:
  std::unordered_set<std::string> keys_;
};

// How far the list is scrolled and how far it can scroll, in points.
struct ScrollState {
  double scrolled = 0;
  double room = 0;
};

// What the view does after an operation.
struct Effects {
  bool notify = false;
  bool start_spinner = false;
  // Start the first-page job under this generation.
  std::optional<uint64_t> load_first_page;
  // Read what changed in the library since the rows were listed, under this generation.
  std::optional<uint64_t> read_changes;
  // Start the next-page job with these entries under `page_generation`.
  std::vector<ShotEntry> next_page;
  uint64_t page_generation = 0;
  // Check for the next page after 32 ms when the generation is still this one.
  std::optional<uint64_t> schedule_check;
  // Load the thumbnails of these paths under `page_generation`.
  std::vector<Path> thumbnails;
  // Delete these files and entries from the library; with `clear_library` clear it instead
  // (the paths are then those the window listed).
  std::vector<Path> delete_paths;
  bool clear_library = false;
};

struct Model {
  std::vector<HistoryEntry> entries;
  std::vector<ShotEntry> pending;
  HistoryConfirm confirm;
  Selection selected;
  uint64_t generation = 0;
  float spinner_phase = 0;
  bool loading = true;
  bool loading_more = false;
  bool opening = false;
  bool spinner_running = false;
  // Paths whose deletion job has not finished: a library read meanwhile may still list them.
  std::unordered_set<std::string> deleting;

  // The deletion job of `paths` (or of a clearing) finished.
  void deletion_done(const std::vector<Path>& paths);

  // The first load of a new window.
  Effects start();
  // Reads the library again: a new generation, the selection and confirmation dropped; the rows
  // stay until the new first page replaces them.
  Effects reload();
  // The library changed (a save, a deletion by another window): reads what changed and keeps the
  // rows, their pictures, the selection and the pages loaded. Before the first page has landed,
  // the same as reload.
  Effects refresh();
  // What `refresh` read under `gen`: every library entry (newest first), the entries not listed
  // before built, and the listed entries whose files were written again built anew. New shots
  // go on top, rows whose files are gone leave, and only the new and rewritten pictures are
  // decoded.
  Effects changes_landed(uint64_t gen, std::vector<ShotEntry> all, std::vector<HistoryEntry> added,
                         std::vector<HistoryEntry> rewritten);
  // The first page of generation `gen`: its entries and the library entries after them.
  Effects first_page_landed(uint64_t gen, std::vector<HistoryEntry> built,
                            std::vector<ShotEntry> rest);
  // The next page: nothing while loading, with nothing pending, or while the end is more than
  // 120 points away.
  Effects load_more_if_near_end(ScrollState scroll);
  Effects next_page_landed(uint64_t gen, std::vector<HistoryEntry> built);
  // A thumbnail of generation `gen` (null: it could not be made).
  Effects thumbnail_landed(uint64_t gen, const Path& path,
                           std::shared_ptr<const RenderImage> thumbnail);
  // A check scheduled under `gen`.
  Effects scheduled_check(uint64_t gen, ScrollState scroll);

  Effects toggle_select_all();
  Effects toggle_selected(const Path& path);
  Effects arm_delete_one(const Path& path);
  Effects delete_one(const Path& path);
  Effects delete_selected();
  Effects clear_all();
  // Opening a shot: the opening flag shows the dimmed card until the shot is loaded.
  Effects begin_opening();
  Effects end_opening();

  // One spinner tick: the phase moves 1/14 of a turn; answers whether the ticker goes on.
  bool spinner_tick();
  Effects ensure_spinner();

  // Every loaded entry is selected (none loaded: false).
  bool all_selected() const;
};

// The name a path is listed under: its last component when that is valid UTF-8, else
// "shot.png".
std::string entry_name(const Path& path);

}  // namespace vexil_ui::windows::screenshots::history
