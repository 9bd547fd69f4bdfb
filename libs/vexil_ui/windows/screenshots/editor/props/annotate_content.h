// The Annotate tab's layer panel: the sections of the selected layer or of the current tool,
// built when the list of sections changes and synced from the record otherwise.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/choices.h"
#include "vexil_ui/windows/screenshots/editor/props/fonts.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"

class QLabel;
class QColor;
class QPainter;
class QRectF;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::props {

class Chip;
class FontMenu;
class IconToggle;
class OptionDropdown;
class SliderRow;
class StepSection;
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
  void forget_rows();
  SliderRow* add_slider(SliderKind kind, QWidget* parent);
  QWidget* labelled(const char* key);
  // The sections of more than one row (annotate_content_sections.cpp), each added to `column`.
  void add_arrow_line_section(QVBoxLayout* column);
  void add_highlighter_section(QVBoxLayout* column);
  void add_mosaic_section(QVBoxLayout* column);
  void add_fill_sides_section(QVBoxLayout* column);
  void add_font_section(QVBoxLayout* column);
  void add_step_marker_section(QVBoxLayout* column);
  void add_footer_section(QVBoxLayout* column);
  void add_hint_section(QVBoxLayout* column);
  void run(Effect effect);
  void sync_font();
  QWidget* add_colour_row(Section section, uint8_t slot, const Flags& flags);
  // A dropdown of `count` choices, each drawn by `paint` (value, bounds); `current` answers the
  // value shown. Registered so that `sync` opens and closes it with the record.
  OptionDropdown* add_dropdown(QWidget* parent, const char* id, Popover identity,
                               const Choice* items, std::size_t count, QSize item_canvas,
                               QSize button_canvas,
                               std::function<void(QPainter&, const QRectF&, int)> paint,
                               std::function<Effect(int)> pick, std::function<int()> current);
  OptionDropdown* line_style_dropdown(QWidget* parent);
  QColor text_colour() const;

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
  IconToggle* both_ends_ = nullptr;
  struct DropdownSlot {
    OptionDropdown* dropdown;
    Popover identity;
    std::function<int()> current;  // index of the current choice, -1 for none
  };
  std::vector<DropdownSlot> dropdowns_;
  std::vector<std::pair<Chip*, float>> thickness_;
  Chip* mosaic_paint_ = nullptr;
  Chip* mosaic_erase_ = nullptr;
  int built_mosaic_ = -1;
  OptionDropdown* font_ = nullptr;
  // The step marker section, while the list has one.
  StepSection* steps_ = nullptr;
  QPointer<FontMenu> font_menu_;
  FontKeys font_keys_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props
