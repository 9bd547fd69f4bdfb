// The Annotate tab's layer panel: the sections of the selected layer or of the current tool,
// built when the list of sections changes and synced from the record otherwise.
#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shot_annotate/props/ops.h"
#include "vexil_ui/windows/shot_annotate/props/sections.h"

class QLabel;
class QVBoxLayout;

namespace vexil_ui::windows::shot_annotate::props {

class Chip;
class FontMenu;
class SliderRow;
class StepLabelField;
class SwatchRows;

class AnnotateContent : public QWidget {
 public:
  AnnotateContent(AnnotateState& state, const theme::ThemePalette& palette,
                  const PanelCommands& commands, QWidget* parent);
  void sync();
  // Builds again on the next sync (the palette changed).
  void invalidate() { built_.reset(); }

 private:
  void rebuild(const std::vector<Section>& list, const Flags& flags);
  void run(Effect effect);
  void sync_font();
  QWidget* add_colour_row(Section section, uint8_t slot, const Flags& flags);

  AnnotateState& state_;
  const theme::ThemePalette& palette_;
  const PanelCommands& commands_;
  QVBoxLayout* layout_ = nullptr;
  QWidget* body_ = nullptr;
  std::optional<std::pair<std::vector<Section>, Flags>> built_;
  std::vector<SliderRow*> sliders_;
  std::vector<SwatchRows*> layer_colours_;
  SwatchRows* text_bg_ = nullptr;
  SwatchRows* step_colour_ = nullptr;
  Chip* fill_ = nullptr;
  QWidget* sides_ = nullptr;
  QLabel* sides_value_ = nullptr;
  Chip* bold_ = nullptr;
  std::vector<std::pair<Chip*, int>> line_styles_;
  Chip* both_ends_ = nullptr;
  std::vector<std::pair<Chip*, int>> heads_;
  Chip* font_ = nullptr;
  // The step marker section: shape chips, Fill, size chips, format chips, the label and start.
  std::vector<std::pair<Chip*, int>> step_shapes_;
  Chip* step_fill_ = nullptr;
  std::vector<std::pair<Chip*, int>> step_sizes_;
  std::vector<std::pair<Chip*, int>> step_formats_;
  StepLabelField* step_label_ = nullptr;
  QLabel* step_start_ = nullptr;
  QPointer<FontMenu> font_menu_;
};

}  // namespace vexil_ui::windows::shot_annotate::props
