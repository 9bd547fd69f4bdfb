// The bar over the canvas while a crop or a cut is pending: with the crop tool the "Image size"
// chip (opening its popover of width, height, aspect lock and unit), Revert to Original, Cancel
// and Crop; with a band of rows marked, Cut and Cancel. The popover types the crop size into the
// record; the host carries out what each command answers.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;

namespace vexil_ui::windows::screenshots::editor::kit {
class FieldBox;
class TabChip;
}  // namespace vexil_ui::windows::screenshots::editor::kit

namespace vexil_ui::windows::screenshots::editor::crop {

// Whether the bar shows: the crop tool, or a marked band with the select tool.
bool crop_bar_shown(const AnnotateState& state);

class CropBar : public QWidget {
 public:
  // `popover_parent` holds the popover (the editor's root, so it floats over the canvas).
  CropBar(AnnotateState& state, const theme::ThemePalette& palette,
          std::function<void(const Effects&)> apply, QWidget* popover_parent, QWidget* parent);

  // Shows the record: which buttons, the size text, the popover and its boxes.
  void sync();
  QWidget* popover() const { return popover_; }

 private:
  void build_popover(QWidget* parent);
  void build_lock();
  void start_typing(bool axis);
  void edited(bool axis, const std::string& text);
  void done(const Effects& effects);

  AnnotateState& state_;
  const theme::ThemePalette& palette_;
  std::function<void(const Effects&)> apply_;
  QWidget* size_chip_ = nullptr;
  QLabel* size_text_ = nullptr;
  kit::TabChip* revert_ = nullptr;
  kit::TabChip* cancel_ = nullptr;
  kit::TabChip* confirm_ = nullptr;
  kit::TabChip* cut_ = nullptr;
  kit::TabChip* cut_cancel_ = nullptr;
  QWidget* popover_ = nullptr;
  kit::FieldBox* boxes_[2] = {nullptr, nullptr};
  kit::TabChip* lock_ = nullptr;
  QWidget* lock_marks_[2] = {nullptr, nullptr};  // unlocked, locked
  kit::TabChip* units_[2] = {nullptr, nullptr};
};

}  // namespace vexil_ui::windows::screenshots::editor::crop
