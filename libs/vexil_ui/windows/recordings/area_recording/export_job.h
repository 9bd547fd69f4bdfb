// Exporting an area recording from the picker: the save flow (a proposed file, the save panel or
// a quick save), the reuse of the last export when nothing that shapes the file changed, and the
// export job, which encodes a snapshot of the recording on a worker thread while the picker polls
// its progress every 50 ms and may cancel it. The file is written as ".<name>.part" beside the
// target and renamed over it only when complete, so a failed or cancelled export never costs a
// file that was there. The picker carries the state and implements RegionExportHost; the system
// services (save panel, toast, clipboard) can be replaced for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/region_record/region_record.h"
#include "vexil_app/settings/enums.h"

class QObject;
class QString;

namespace vexil_ui::windows::recordings::area_recording {

using vexil_app::settings::KeyFilter;
using vexil_app::settings::RegionRecordFormat;

// The options of the recording toolbar that an export reads.
struct RegionExportOptions {
  RegionRecordFormat format = RegionRecordFormat::Gif;
  uint32_t fps = 8;
  uint8_t quality = 75;
  uint64_t trim_start_ms = 0;
  uint64_t trim_end_ms = 0;
  bool show_cursor = true;
  bool show_left_click = true;
  bool show_right_click = true;
  bool show_scroll = true;
  bool show_keys = false;
  bool progress = false;
  KeyFilter key_filter = KeyFilter::All;
  float speed = 1.0f;  // playback only; files keep the recorded pace
};

// What the last finished export was made from.
struct RegionExportMemo {
  std::string path;  // the file's own bytes
  uint64_t trim_start_ms = 0;
  uint64_t trim_end_ms = 0;
  uint64_t frame_count = 0;
  uint64_t keyframe_count = 0;
  uint32_t fps = 0;  // snapped
  bool show_cursor = false;
  bool show_left_click = false;
  bool show_right_click = false;
  bool show_scroll = false;
  bool show_keys = false;
  bool progress = false;
  RegionRecordFormat format = RegionRecordFormat::Gif;
  KeyFilter key_filter = KeyFilter::All;
  uint8_t quality = 0;  // snapped
};

// The recording as the picker holds it; an export reads a shared copy that nobody changes.
struct RegionRecording {
  std::vector<vexil_app::region_record::RegionFrame> frames;
  std::vector<vexil_app::region_record::LayerKeyframe> keyframes;
  std::vector<vexil_app::region_record::RegionCursorSample> cursor;
  std::vector<vexil_app::region_record::RegionClick> clicks;
  std::vector<vexil_app::region_record::RegionKeyPress> keys;
};

// The export fields of the picker's area-recording state.
struct RegionExportState {
  bool export_open = false;
  bool exporting = false;
  bool playing = false;
  std::shared_ptr<std::atomic<bool>> export_job;  // the running export's cancel flag
  uint8_t export_progress = 0;
  std::optional<std::string> last_dir;
  std::optional<RegionExportMemo> last_export;
};

// 8, 10, 12, 15 (and 24 but for GIF): the nearest, ties to the smaller.
uint32_t snap_region_fps(RegionRecordFormat format, uint32_t fps);
// 100 when strictly nearest, else 75 when nearer than 50, else 50.
uint8_t snap_region_quality(uint8_t quality);
// "gif", "webp", "mp4".
const char* region_format_extension(RegionRecordFormat format);

// The last export's file when it can stand for a new export in `format`: same format, snapped
// rate and quality, trim range, frame and keyframe counts, overlay switches and key filter, and
// the file still exists.
std::optional<std::filesystem::path> reusable_export_path(
    const std::optional<RegionExportMemo>& last_export, const RegionExportOptions& options,
    uint64_t frame_count, uint64_t keyframe_count, RegionRecordFormat format);

// Whether a file the user saved holds the clip as the options now shape it (a GIF copy's file in
// the private copy folder is no such file): closing the clip then loses nothing.
bool clip_in_saved_file(const RegionExportState& st, const RegionExportOptions& options,
                        const RegionRecording& rec);

// What the export flow needs of the picker.
class RegionExportHost {
 public:
  virtual ~RegionExportHost() = default;
  // Whether the picker holds an area recording.
  virtual bool has_recording() const = 0;
  virtual std::shared_ptr<const RegionRecording> recording() const = 0;
  virtual RegionExportOptions export_options() const = 0;
  virtual RegionExportState& export_state() = 0;
  virtual std::filesystem::path screenshot_dir() const = 0;
  virtual void persist_options() = 0;
  // Closes the export dialog and any open menu of the bars.
  virtual void close_dialog_and_menus() = 0;
  virtual void redraw() = 0;
  // Around the save panel: nothing of the picker may cover it or react to its focus changes.
  virtual void hide_for_save_panel() = 0;
  virtual void show_after_save_panel() = 0;
  // An object that lives exactly as long as the picker.
  virtual QObject* lifetime() = 0;
  // Whether the flow's notices take the dark look (the picker's).
  virtual bool dark_look() const = 0;
};

// The system services of the flow; tests replace them.
struct RegionExportServices {
  // The save panel at `dir` with a proposed name; nothing when cancelled.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& dir,
                                                     const QString& name)>
      choose_path;
  std::function<void(const QString& text)> toast;
  // The notice of a saved file, in the dark look or not: its name and a way to its folder.
  std::function<void(const std::filesystem::path& file, bool dark)> saved;
  // Puts a GIF on the clipboard; `done` gets an error text or "".
  std::function<void(const std::filesystem::path&, std::function<void(std::string)> done)> copy_gif;
  int panel_delay_ms = 120;
};
RegionExportServices& region_export_services();

enum class SaveMode : uint8_t { Dialog, Quick };

// Save from the export dialog (with the save panel) or the quick save of the playback bar.
void save_region_recording(RegionExportHost& host, SaveMode mode);
// Exports to `path`, or with `copy` writes a GIF and puts it on the clipboard.
void export_region_to(RegionExportHost& host, const std::filesystem::path& path, bool copy);
// The playback bar's GIF copy: a GIF in the private copy folder, then on the clipboard.
void copy_region_gif(RegionExportHost& host);
// Asks the running export to stop; it ends with "Export cancelled".
void cancel_region_export(RegionExportHost& host);

// The per-user folder (0700) of GIF copies: under $XDG_RUNTIME_DIR, else the cache folder.
std::filesystem::path region_gif_copy_dir();
// The path a save dialog chose, ending in the format's extension `ext` (added when the name has
// another one or none: the file is written in that format whatever it is called).
std::filesystem::path with_format_extension(const std::filesystem::path& chosen,
                                            std::string_view ext);
// ".<name>.part" beside `target`.
std::filesystem::path partial_path(const std::filesystem::path& target);

}  // namespace vexil_ui::windows::recordings::area_recording
