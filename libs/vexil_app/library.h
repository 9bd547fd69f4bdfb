// The recordings library: which folders are recording bundles, their titles, lengths and sizes,
// the newest bundles of the recordings folder, and the removal of a bundle or of its media. Every
// operation is plain file-system work without locks, callable from any thread; the probes never
// fail, they fall back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_app::library {

// The extension of a recording bundle, compared without regard to ASCII case.
inline constexpr std::string_view kBundleExtension = "quorrel";
inline constexpr size_t kLibraryLimit = 32;
inline constexpr size_t kTitleMaxChars = 64;

// A modification time of a folder.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

struct RecordingEntry {
  std::optional<uint64_t> duration_ms;
  std::filesystem::path path;
  std::string title;
  FileTime modified;
  uint64_t size_bytes = 0;
};

// The text after the last "." is "quorrel" (any case): Take.quorrel, x.QUORREL and .quorrel are
// bundle names; quorrel, Take.quorrel.bak and Take.quorrels are not.
bool is_project_bundle_name(std::string_view name);
// The last component of `dir` is valid UTF-8 and a bundle name.
bool names_bundle(const std::filesystem::path& dir);
// The name without ".quorrel" when it is a bundle name, else the whole name.
std::string project_display_stem(std::string_view name);

// Control characters removed, white space trimmed, the first 64 characters kept; empty after
// that: "name cannot be empty".
vexil_core::Result<std::string, std::string> sanitize_project_title(std::string_view text);
// The sanitised "name" of "name.json" in `dir` (an object with "name", or a one-element array).
std::optional<std::string> read_project_title(const std::filesystem::path& dir);
// The title, else the folder's stem, else "Untitled".
std::string project_title(const std::filesystem::path& dir);
// The length of the recording: how long its screen movie plays when it has one that can be read;
// else the later of the media's end and the last event, from the event database or, in older
// bundles, the last complete line of "events.jsonl".
std::optional<uint64_t> peek_event_duration_ms(const std::filesystem::path& dir);
// The bytes of the regular files under `dir`; links, sockets and devices count 0 and are never
// followed.
uint64_t dir_size(const std::filesystem::path& dir);
// A folder itself, not a link to one.
bool is_real_dir(const std::filesystem::path& path);
// The modification time of `path` itself (a link is not followed).
std::optional<FileTime> modified_time(const std::filesystem::path& path);

// The bundles of `folder`, newest first, at most 32.
std::vector<RecordingEntry> list_recordings_in(const std::filesystem::path& folder);
// The recordings folder of the settings on disk.
std::filesystem::path recordings_folder();

// Why a bundle was not removed: callers decide on `kind`; `message` is for the user and the log.
struct RemoveError {
  enum class Kind {
    NotAProject,  // not a bundle of the folder, a link, or the bundle being recorded now
    Failed,       // the system refused a step (its text)
  };
  Kind kind = Kind::Failed;
  std::string message;
};

// Removes the bundle `dir` with everything in it, following no link. Only a bundle name that is a
// direct child of `root`, a real folder (not a link to one) and not the bundle being recorded now
// is removed; otherwise NotAProject, "can only delete Glimmet projects".
vexil_core::Result<void, RemoveError> remove_bundle(const std::filesystem::path& root,
                                                    const std::filesystem::path& dir);
// Empties a bundle before it is recorded into again: everything but "name.json" goes (folders
// with their content, links as links). A non-bundle or a missing folder is left alone.
vexil_core::Result<void, std::string> clear_recording_keep_title(const std::filesystem::path& dir);

// The bundle a recording writes into right now: removals and the interrupted-recordings scan
// leave it alone. Set by the recording thread while it runs.
void set_running_bundle(std::optional<std::filesystem::path> dir);
bool is_running_bundle(const std::filesystem::path& dir);

}  // namespace vexil_app::library
