// The editor's top bar: pin and the File menu, the tools and the arrange buttons, the colour
// readout, text recognition, the add-overlay and add-capture buttons, the background presets
// chip, undo, redo and the zoom chip. Made once; `sync` copies the record into it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"
#include "vexil_ui/windows/screenshots/editor/tools/variants.h"

class QBoxLayout;
class QLabel;

namespace vexil_ui::windows::screenshots::editor {

namespace canvas {
class ColorReadoutChip;
}  // namespace canvas
namespace kit {
class BarButton;
}  // namespace kit
namespace layers {
class ArrangeBar;
}  // namespace layers
namespace tools {
class ToolBar;
}  // namespace tools

// The editor's top bar with its tools on one row.
inline constexpr int kTopBarHeight = 52;

// What the bar's controls ask of the window.
struct TopBarCommands {
  std::function<void()> pin;
  std::function<void()> file_menu;
  std::function<void(Tool)> choose_tool;
  std::function<void(tools::VariantChoice)> choose_variant;
  // The arrange buttons changed the layers.
  std::function<void()> arranged;
  std::function<void()> recognize_text;
  std::function<void()> add_overlay;
  std::function<void()> add_capture;
  // The presets chip was pressed; its menu opens under `chip`.
  std::function<void(QWidget* chip)> open_presets;
  std::function<void(bool redo)> undo;
  std::function<void()> reset_zoom;
};

class TopBar : public QWidget {
 public:
  // `popup_root` holds the tools' popovers.
  TopBar(AnnotateState& state, const theme::ThemePalette& palette, TopBarCommands commands,
         QWidget* popup_root, QWidget* parent);

  void sync();
  void set_palette(const theme::ThemePalette& palette);
  // Grows by the rows its tools and actions wrap onto in a window `width` wide.
  void fit_to(int width);

  canvas::ColorReadoutChip* color_readout() const { return color_readout_; }
  // The File menu's button: the menus it opens hang under it.
  QWidget* menu_button() const;

 private:
  // The actions at the bar's right: recognition, add, presets, undo, redo, zoom.
  void build_actions();
  QWidget* build_presets_chip();
  QWidget* build_zoom_chip();
  // The narrowest the pin, the File menu and the tools (wrapped) can be.
  int leading_minimum() const;
  // The narrowest the bar holds everything on one row.
  int one_row_width() const;
  // Lays the bar out `width` wide: on one row, or the actions below the tools.
  void lay_out(int width, bool one_row = true);

  AnnotateState& state_;
  theme::ThemePalette palette_;
  TopBarCommands commands_;
  tools::ToolBar* tool_bar_ = nullptr;
  layers::ArrangeBar* arrange_bar_ = nullptr;
  kit::BarButton* pin_ = nullptr;
  kit::BarButton* menu_ = nullptr;
  kit::BarButton* ocr_ = nullptr;
  kit::BarButton* add_overlay_ = nullptr;
  kit::BarButton* add_capture_ = nullptr;
  kit::BarButton* undo_ = nullptr;
  kit::BarButton* redo_ = nullptr;
  canvas::ColorReadoutChip* color_readout_ = nullptr;
  QWidget* presets_ = nullptr;
  QLabel* presets_label_ = nullptr;
  // The preset whose name was last read from its file for the presets chip.
  std::string preset_name_read_for_;
  QWidget* zoom_chip_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QBoxLayout* row_ = nullptr;
  QWidget* actions_ = nullptr;
  int fitted_width_ = 0;
  int fitted_for_ = 0;  // what one row needed at the last fit
};

}  // namespace vexil_ui::windows::screenshots::editor
