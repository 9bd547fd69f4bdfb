// The blocking steps of the history window, run on the worker pool: reading and pruning the
// library into the first page, building entries, thumbnails, deleting and clearing; and the
// reopen and copy roads, which load a shot on the pool and hand it on on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vexil_ui/windows/screenshots/history/model.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::i18n {
struct Locale;
}

namespace vexil_ui::windows::screenshots::history {

// The retention the window reads with: the setting, but at least one day (0 would expire
// every shot).
uint32_t retention_used(uint32_t setting);

// The local time of `then` (seconds since the epoch): "14:05:09" on the day of `now`, else
// "2026-12-16 14:05".
std::string clock_time(int64_t then, int64_t now);
// "1920×1080 · 14:05:09 · 5 minutes ago" of a size text and a creation time at `now`.
std::string entry_meta(const std::string& size_text, uint64_t created_unix, int64_t now,
                       const i18n::Locale& locale);

// One entry without its thumbnail: the size from the image file's header (its extension names
// the decoder), else the library entry's.
HistoryEntry build_entry(const ShotEntry& entry, int64_t now, const i18n::Locale& locale);

struct FirstPage {
  std::vector<HistoryEntry> built;
  std::vector<ShotEntry> rest;
};
// Reads and prunes the library of `folder`, builds the first page and keeps the rest.
FirstPage read_first_page(const Path& folder, uint32_t retention_days);

// What changed in the library since the rows were listed: every entry, the entries whose keys
// are not in `known` built, and the listed entries (`listed`, each path with the last write it
// was listed with) whose files were written since built anew.
struct Changes {
  std::vector<ShotEntry> all;
  std::vector<HistoryEntry> added;
  std::vector<HistoryEntry> rewritten;
};
struct Listed {
  std::unordered_set<std::string> known;  // the keys of the rows and of the entries after them
  std::vector<std::pair<Path, int64_t>> rows;
};
// Reads and prunes the library of `folder` as read_first_page does.
Changes read_changes(const Path& folder, uint32_t retention_days, const Listed& listed);

// The thumbnail (96 × 60 box) as an image to draw; null when the file does not decode.
std::shared_ptr<const RenderImage> make_thumbnail(const Path& path);

// Deletes the files (inside the folder only) and the entries of `paths`, or clears the library.
void delete_from_library(const Path& folder, uint32_t retention_days,
                         const std::vector<Path>& paths, bool clear);

// What one entry's reopen needs.
struct OpenRequest {
  Path path;
  vexil_app::screenshot::ShotCaptureMode mode = vexil_app::screenshot::ShotCaptureMode::Display;
  std::optional<vexil_app::screenshot::CaptureRect> rect;
  bool baked = false;
};
enum class OpenTarget { Editor, Overlay, Pin };

// Loads the shot on the pool, runs `loaded` on the main thread (the window clears its opening
// flag there, when it still exists), then opens the editor (a package in the package editor),
// presents the shot as after a capture, or pins it, whether or not the window is still open.
// A shot that does not load says "Screenshot failed" (a package: "shot-package-open-failed").
void open_entry(state::AppState& app, OpenRequest request, OpenTarget target,
                std::function<void()> loaded);

// Decodes the file on the pool and puts it on the clipboard as one PNG with "Copied to
// clipboard"; a file that does not load logs "shot history copy: err=" and says "Screenshot
// failed".
void copy_entry(state::AppState& app, const Path& path);

// Shows the file selected in the file manager.
void reveal_entry(const Path& path);

}  // namespace vexil_ui::windows::screenshots::history
