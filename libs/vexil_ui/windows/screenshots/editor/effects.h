// What an operation of the editor's tabs and stacked pictures asks of its window beyond the record
// it changed: drawing again, composing the picture again, storing the opening look or the
// watermark in the settings, (re)starting the flash timer, or hiding itself for an append capture.
#pragma once

namespace vexil_ui::windows::screenshots::editor {

struct Effects {
  bool redraw = false;
  // The picture must be composed again (`preview_dirty` is set too).
  bool refresh = false;
  // The look changed: the next editor opens with it.
  bool remember_look = false;
  // The watermark changed: store it when the settings remember styles.
  bool remember_watermark = false;
  // Start the flash timer for the current `overlay_play_generation`.
  bool start_flash = false;
  // Hide the editor and let the user pick an area to append below.
  bool start_append = false;

  Effects& operator|=(const Effects& o) {
    redraw |= o.redraw;
    refresh |= o.refresh;
    remember_look |= o.remember_look;
    remember_watermark |= o.remember_watermark;
    start_flash |= o.start_flash;
    start_append |= o.start_append;
    return *this;
  }
};

}  // namespace vexil_ui::windows::screenshots::editor
