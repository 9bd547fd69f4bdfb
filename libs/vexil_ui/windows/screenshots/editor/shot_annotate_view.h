// The editor window: a normal top-level window titled "Annotate", the frame that holds the record
// and its parts: the top bar (top_bar.h), the body (the layer panel of layer_panel.h, the canvas,
// the properties or the selected overlay's panel), the status line (status_line.h), the picture
// the canvas shows (shown_picture.h), the work kept on disk (kept_work/keeper.h) and the file
// commands (file_commands.h), and the tools that reach past the canvas: the text being typed
// (canvas/text_typing.h), the crop tool (crop/crop_tool.h), the colour picker
// (canvas/color_picker.h) and the overlays' flash (overlays/flash.h). The parts are made once and
// kept; `sync()` copies the record into them after every change. The frame carries out what the
// parts ask; the stacked pictures (shot_annotate_view_pictures.cpp) and the keys
// (shot_annotate_view_input.cpp) are its own.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "vexil_app/bgra.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/body_layout.h"
#include "vexil_ui/windows/screenshots/editor/busy.h"
#include "vexil_ui/windows/screenshots/editor/file_commands.h"
#include "vexil_ui/windows/screenshots/editor/state.h"
#include "vexil_ui/windows/screenshots/editor/top_bar.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor {

struct Effects;
struct KeyEffects;
namespace canvas {
class CanvasView;
class ColorPicker;
class TextTyping;
}  // namespace canvas
namespace crop {
class CropBar;
class CropTool;
}  // namespace crop
namespace output {
class ExportSheet;
struct ExportChoices;
}  // namespace output
namespace overlays {
class FlashTimer;
}  // namespace overlays
namespace props {
class PropsPanel;
}  // namespace props

class LayerPanel;
class ShownPicture;
class StatusLine;
namespace kept_work {
class WorkKeeper;
}  // namespace kept_work

class ShotAnnotateView : public QWidget {
  Q_OBJECT

 public:
  ShotAnnotateView(state::AppState* app, AnnotateState state, QWidget* parent = nullptr);
  ~ShotAnnotateView() override;

  AnnotateState& record() { return state_; }
  // The program state it belongs to; null once that is gone.
  state::AppState* app() const { return app_.data(); }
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
  bool picture_composed() const;
  // Switches between the light and dark palettes (the theme setting changed).
  void apply_palette(const theme::ThemePalette& palette);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Chooses a tool as the bar and the letters do.
  void choose_tool(Tool tool);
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
  using Recognizer = FileCommands::Recognizer;
  static Recognizer& recognizer() { return FileCommands::recognizer(); }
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
  // The bar of a pending crop or cut over the canvas.
  crop::CropBar* crop_bar() const;
  // The panel of the selected overlay (shown instead of the properties while one is selected).
  QWidget* overlay_panel() const;
  // Ctrl+E: the Export sheet over the editor, primed from the settings; null while closed.
  void open_export();
  output::ExportSheet* export_sheet() const { return files_->export_sheet(); }
  // Opens a file Ctrl+O chose (a package or a picture, in an editor of its own).
  void on_open_file(std::function<void(const std::filesystem::path&)> fn) {
    files_->on_open_file(std::move(fn));
  }
  // The work kept on disk (kept_work/copies.h): written a moment after each change, as it stands
  // when the program quits, and as a closed copy when the window closes.
  void keep_for_quit();
  // The editor reopens the kept copy `file`: its work counts as not kept yet, and the file goes
  // once the editor's own copy is written.
  void keep_restored_from(const std::filesystem::path& file);
  // Whether the work as it stands is on disk (its last change kept).
  bool work_kept() const;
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
  // The body: the layer panel, the canvas with its crop bar, the properties and the overlay panel.
  void build_body(QWidget* body);
  TopBarCommands top_bar_commands();
  // Gives the window's palette the same colours when inactive as when active.
  void same_when_inactive();
  // Puts the Background, Transform, Watermark and 3D contents into the properties panel.
  void mount_look_tabs();
  // The background presets menu under the top bar's chip.
  void open_presets(QWidget* chip);
  // Carries out what a look tab's operation answered.
  void apply_effects(const Effects& effects);
  // Ends the text and output-size edits before a file command reads the record.
  void end_edits();
  // Ends the text being typed and applies a pending crop: what every road that ends the editor
  // does first.
  void end_open_work();
  void run_undo(bool redo);
  void reset_zoom();
  // Lays a decoded picture on top or into the selected overlay; runs on the main thread.
  void take_picture(Pixels pixels, uint32_t width, uint32_t height, std::string name, bool replace);
  // A picture decoded on the pool, or the notice that refused it.
  void take_decoded(vexil_app::bgra::Image image, const std::string& refusal, std::string name,
                    bool replace);
  void layers_changed();
  // Carries out what a key press left for the window (keys.h).
  void carry_out(const KeyEffects& effects);

  QPointer<state::AppState> app_;
  std::function<void(uint64_t)> on_closed_;
  AnnotateState state_;
  theme::ThemePalette palette_;
  // When the editor opened: a capture not yet in a file is named by it in the title.
  QDateTime opened_ = QDateTime::currentDateTime();
  // The parts (children of the window; the keeper only with the application's state).
  kept_work::WorkKeeper* keeper_ = nullptr;
  FileCommands* files_ = nullptr;
  ShownPicture* picture_ = nullptr;
  StatusLine* status_line_ = nullptr;
  QWidget* root_ = nullptr;
  TopBar* top_bar_ = nullptr;
  LayerPanel* layer_panel_ = nullptr;
  QWidget* overlay_panel_ = nullptr;
  canvas::CanvasView* canvas_ = nullptr;
  // The tools' parts.
  canvas::TextTyping* text_ = nullptr;
  crop::CropTool* crop_ = nullptr;
  canvas::ColorPicker* picker_ = nullptr;
  overlays::FlashTimer* flash_ = nullptr;
  props::PropsPanel* props_ = nullptr;
  BodyParts body_;
};

}  // namespace vexil_ui::windows::screenshots::editor
