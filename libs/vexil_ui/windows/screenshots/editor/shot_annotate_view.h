// The editor window: a normal top-level window titled "Annotate" holding the top bar (pin, menu,
// text recognition, presets, undo, redo, zoom chip), the body (the layer panel when there are
// two captures or an overlay, the canvas) and the status line. Its widgets are made once and
// kept; `sync()` copies the record into them after every change. The record's pictures are
// composed on the worker pool. The class is implemented by concern: shot_annotate_view.cpp (the
// frame) and shot_annotate_view_{picture,files,busy,pictures,input,keep}.cpp.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "vexil_app/bgra.h"
#include "vexil_capture/ocr.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QHBoxLayout;
class QLabel;
class QTimer;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

struct Effects;
struct KeyEffects;
namespace canvas {
class CanvasView;
class ColorReadoutChip;
}  // namespace canvas
namespace crop {
class CropBar;
}  // namespace crop
namespace kit {
class BarButton;
class BusyPanel;
}  // namespace kit
namespace output {
class ExportSheet;
struct ExportChoices;
}  // namespace output
namespace layers {
class ArrangeBar;
}  // namespace layers
namespace props {
class LayerList;
class PropsPanel;
}  // namespace props
namespace tools {
class ToolBar;
}  // namespace tools

struct KeepSlot;

// The editor's top bar with its tools on one row.
inline constexpr int kTopBarHeight = 52;

class ShotAnnotateView : public QWidget {
  Q_OBJECT

 public:
  ShotAnnotateView(state::AppState* app, AnnotateState state, QWidget* parent = nullptr);
  ~ShotAnnotateView() override;

  AnnotateState& record() { return state_; }
  const AnnotateState& record() const { return state_; }
  uint64_t annotate_seq() const { return state_.annotate_seq; }
  canvas::CanvasView* canvas() const { return canvas_; }
  // The properties panel on the right; other tabs' modules mount their content through it.
  props::PropsPanel* props_panel() const { return props_; }
  const theme::ThemePalette& palette_in_use() const { return palette_; }

  // Copies the record into the widgets.
  void sync();
  // Starts composing the working copy and the picture for the current record.
  void refresh_picture();
  // True once the composed picture (not the plain shot) is shown.
  bool picture_composed() const { return composed_; }
  // Switches between the light and dark palettes (the theme setting changed).
  void apply_palette(const theme::ThemePalette& palette);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Chooses a tool as the bar and the letters do.
  void choose_tool(AnnotateTool tool);
  // Keeps the current style in the settings when remembering is on (saved only on a change).
  void remember_tool_style();
  // The file commands. Copy puts the finished picture on the clipboard as PNG; save keeps the
  // edit as a .glim package (into the package it came from, else where a chooser says); open
  // asks for a package or an image and opens it in an editor of its own. Each does nothing while
  // another file command runs; outcomes are told by toasts.
  void copy_picture();
  void save_package();
  void save_package_to(const std::filesystem::path& path, bool replace);
  void open_file();
  // Pins the finished picture and closes the editor (nothing copied on that close).
  void pin();
  // The File menu under its button; the Share command flattens the picture into a private file
  // and offers it in the share menu (a toast when that fails). Share does nothing while another
  // file command runs.
  void open_file_menu();
  void share();
  // Recognises the text of the bare shot (no layers, background or turn) on the worker pool and
  // opens the text window with it, or tells by a toast that nothing was found or it failed. A
  // second request while one runs does nothing.
  void recognize_text();
  // The engine `recognize_text` runs (tests put a fake in).
  using Recognizer =
      std::function<vexil_core::Result<vexil_capture::OcrLayout, vexil_capture::CaptureError>(
          std::span<const uint8_t> bgra, uint32_t width, uint32_t height)>;
  static Recognizer& recognizer();
  // Add capture (Ctrl+Shift+A): hides the editor and lets the user pick an area stacked below;
  // refused while busy, with the Export sheet open or at 12 captures (a notice).
  void add_capture();
  // The add-overlay button: a chooser for a picture, decoded on the worker pool and laid on top
  // (refusals are notices). Replace puts the chosen picture into the selected overlay.
  void choose_overlay(bool replace);
  // Ctrl+V: the clipboard's picture entries, in order, become an overlay (decoded off the main
  // thread). False when the clipboard holds no picture, so the copied layers are pasted instead.
  bool paste_overlay();
  // Removes the selected overlay or capture (Delete, the panel's command).
  void remove_selected_picture();
  // Tab over the canvas: the colour under the pointer goes to the clipboard as text and the
  // readout says "Copied" for a moment. False when no colour is shown.
  bool copy_picked_color();
  // The bar of a pending crop or cut over the canvas.
  crop::CropBar* crop_bar() const { return crop_bar_; }
  // The panel of the selected overlay (shown instead of the properties while one is selected).
  QWidget* overlay_panel() const;
  // Ctrl+E: the Export sheet over the editor, primed from the settings; null while closed.
  void open_export();
  output::ExportSheet* export_sheet() const;
  // Opens a file Ctrl+O chose (a package or a picture, in an editor of its own).
  void on_open_file(std::function<void(const std::filesystem::path&)> fn) {
    on_open_file_ = std::move(fn);
  }
  // The work kept on disk (keep.h): written a moment after each change, as it stands when the
  // program quits, and as a closed copy when the window closes.
  void keep_for_quit();
  // The editor reopens the kept copy `file`: its work counts as not kept yet, and the file goes
  // once the editor's own copy is written.
  void keep_restored_from(const std::filesystem::path& file);
  // Whether the work as it stands is on disk (its last change kept).
  bool work_kept() const { return !keeping_ && state_.edits == kept_edits_; }
  // Runs after the current event once the window was closed (the opener unregisters it).
  void on_closed(std::function<void(uint64_t seq)> fn) { on_closed_ = std::move(fn); }

 protected:
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void build_top_bar(QWidget* bar);
  void build_layer_panel(QWidget* body, QHBoxLayout* row);
  void build_presets_chip(QWidget* bar, QHBoxLayout* row);
  // Gives the window's palette the same colours when inactive as when active.
  void same_when_inactive();
  // Puts the Background, Transform, Watermark and 3D contents into the properties panel.
  void mount_look_tabs();
  // Carries out what a look tab's operation answered.
  void apply_effects(const Effects& effects);
  // Ends the text and output-size edits before a file command reads the record.
  void end_edits();
  // Ends the text being typed and applies a pending crop: what every road that ends the editor
  // does first.
  void end_open_work();
  void run_undo(bool redo);
  void reset_zoom();
  // Runs one flash tick of playback `generation` after the interval.
  void schedule_flash(uint64_t generation);
  // Lays a decoded picture on top or into the selected overlay; runs on the main thread.
  void take_picture(Pixels pixels, uint32_t width, uint32_t height, std::string name, bool replace);
  // A picture decoded on the pool, or the notice that refused it.
  void take_decoded(vexil_app::bgra::Image image, const std::string& refusal, std::string name,
                    bool replace);
  void layers_changed();
  bool draw_live();
  // Draws the dragged layers straight into the live picture (a copy of the drag's static
  // picture), putting back only where they were before; false where that cannot be done.
  bool draw_in_place(std::span<const vexil_app::shot_annotate::ShotLayer> moving);
  // Copies the drag's static picture into the live picture on the worker pool.
  void start_live_copy();
  // Forgets the live picture (its buffer is kept for the next drag's copy).
  void drop_live_pixels();
  QRect live_bounds(std::span<const vexil_app::shot_annotate::ShotLayer> layers) const;
  void start_base(vexil_app::shot_annotate::LayerSnapshot layers);
  void after_text_change();
  // Carries out what a key press left for the window (keys.h).
  void carry_out(const KeyEffects& effects);
  // Puts the finished picture on the clipboard when the settings ask for it on close.
  void copy_on_close();
  void schedule_keep();
  void keep_now();
  void keep_on_close();
  // Sets `saving` for a file command starting on the worker pool; the status line names it once
  // it has run for a moment. The progress its worker tells.
  std::shared_ptr<JobProgress> begin_busy(BusyJob job);
  // The status line: the notice, "Processing…", or the running command with its progress.
  void show_status();
  void busy_tick();

  QPointer<state::AppState> app_;
  std::shared_ptr<KeepSlot> keep_;
  QTimer* keep_timer_ = nullptr;
  // The edit count of the last kept (or saved) copy; a copy is being written.
  uint64_t kept_edits_ = 0;
  bool keeping_ = false;
  std::function<void(uint64_t)> on_closed_;
  std::function<void(const std::filesystem::path&)> on_open_file_;
  AnnotateState state_;
  theme::ThemePalette palette_;
  bool composed_ = false;
  // One picture is composed at a time; a change meanwhile composes again when it lands.
  bool composing_ = false;
  bool compose_again_ = false;
  // The layers of the picture shown last, and that picture.
  vexil_app::shot_annotate::LayerSnapshot shown_layers_;
  Pixels shown_picture_;
  Size shown_size_;
  // Where the shot lies in that picture when a background surrounds it.
  std::optional<picture::CardBox> shown_card_;
  // The background composed around the bare shot, kept while only the layers change.
  std::shared_ptr<picture::StageCache> stage_cache_ = std::make_shared<picture::StageCache>();
  // A drag's static picture (its layers held so the key stays theirs), composed once per drag;
  // the dragged layers are drawn over it on every move.
  vexil_app::shot_annotate::LayerSnapshot base_layers_;
  Pixels base_pixels_;
  Size base_size_;
  std::optional<picture::CardBox> base_card_;
  QRect live_dirty_;
  // True while the canvas shows the drag's static picture as it is (nothing drawn over it yet).
  bool live_shows_base_ = false;
  // The static picture with the dragged layers drawn in, and where (picture px) it differs from
  // the static picture.
  std::shared_ptr<std::vector<uint8_t>> live_pixels_;
  QRect live_drawn_;
  // The copy being made (its number: a newer static picture drops it), a copy that failed, and
  // the buffer of the last drag.
  uint64_t live_copy_job_ = 0;
  bool live_copying_ = false;
  bool live_copy_failed_ = false;
  std::shared_ptr<std::vector<uint8_t>> spare_pixels_;
  QWidget* root_ = nullptr;
  QWidget* top_bar_ = nullptr;
  tools::ToolBar* tool_bar_ = nullptr;
  layers::ArrangeBar* arrange_bar_ = nullptr;
  kit::BarButton* pin_ = nullptr;
  kit::BarButton* menu_ = nullptr;
  kit::BarButton* ocr_ = nullptr;
  kit::BarButton* undo_ = nullptr;
  kit::BarButton* redo_ = nullptr;
  QWidget* presets_ = nullptr;
  QLabel* presets_label_ = nullptr;
  // The preset whose name was last read from its file for the presets button.
  std::string preset_name_read_for_;
  // When the editor opened: a capture not yet in a file is named by it in the title.
  QDateTime opened_ = QDateTime::currentDateTime();
  // The picture was last composed flat for the crop tool under the 3D tilt.
  bool composed_flat_ = false;
  QWidget* zoom_chip_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QWidget* layer_panel_ = nullptr;
  props::LayerList* layer_list_ = nullptr;
  kit::BarButton* overlay_add_ = nullptr;
  kit::BarButton* add_capture_ = nullptr;
  kit::BarButton* add_overlay_ = nullptr;
  QWidget* overlay_panel_ = nullptr;
  crop::CropBar* crop_bar_ = nullptr;
  canvas::ColorReadoutChip* color_readout_ = nullptr;
  canvas::CanvasView* canvas_ = nullptr;
  props::PropsPanel* props_ = nullptr;
  QLabel* status_ = nullptr;
  kit::BusyPanel* busy_panel_ = nullptr;
  QTimer* busy_timer_ = nullptr;
  QPointer<output::ExportSheet> export_sheet_;
  void close_export();
  void start_export(const output::ExportChoices& choices);
};

}  // namespace vexil_ui::windows::screenshots::editor
