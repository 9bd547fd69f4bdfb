// The Background tab of the editor's properties panel: fill choices, gradient swatches and the
// gradient editor, the picture from a file, wallpaper packs, the solid colour, blur levels, the
// four sliders, the alignment grid and the output size (size_section.h). One widget; the tab host
// mounts what `make_background_tab` returns. Every control's objectName is its element id
// ("chip-bg-fill-solid", "shot-bg-slider-0", "bg-align-top_left").
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QWidget;

namespace vexil_ui::windows::screenshots::editor::background {

// What the tab asks of its editor after a change: draw again (the canvas too), and compose the
// preview anew when the record says so.
struct TabHost {
  AnnotateState* state = nullptr;
  theme::ThemePalette palette;
  std::function<void()> changed;
  // Where the picture chooser starts when nothing was chosen in it yet.
  std::filesystem::path screenshot_folder;
};

std::unique_ptr<QWidget> make_background_tab(TabHost host);
// Draws the tab again from the record after the look changed elsewhere (a preset applied);
// anything else than a Background tab is left alone.
void refresh_background_tab(QWidget* tab);

}  // namespace vexil_ui::windows::screenshots::editor::background
