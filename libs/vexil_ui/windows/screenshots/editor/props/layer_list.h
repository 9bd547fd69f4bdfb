// The layer list beside the canvas: one row per image overlay (the newest on top) and per stacked
// capture (the base at the bottom), each with its eye, a 40 × 28 thumbnail, its label and opacity
// and its lock; a left click selects a row, a right press selects it and opens the layer menu
// with Delete. Rows are rebuilt only when the list of rows changes; `sync()` copies the rest.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"
#include "vexil_ui/windows/screenshots/editor/props/layer_rows.h"

class QPixmap;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::props {

class LayerList : public QWidget {
 public:
  struct Commands {
    // After a row changed the record; `compose` asks for the picture to be composed again.
    std::function<void(bool compose)> changed;
    // Delete in the layer menu.
    std::function<void(const LayerEntry&)> remove;
  };
  LayerList(AnnotateState& state, const theme::ThemePalette& palette, Commands commands,
            QWidget* parent);
  ~LayerList() override;
  void sync();
  void set_palette(const theme::ThemePalette& palette);
  // The open layer menu (its root covers the editor window), null while closed.
  QWidget* menu() const { return menu_; }
  const std::optional<LayerMenu>& menu_state() const { return layer_menu_; }
  // The 40 × 28 thumbnail of a picture, made once per pixel buffer.
  const QPixmap& thumbnail(const std::shared_ptr<const std::vector<uint8_t>>& pixels,
                           uint32_t width, uint32_t height);

 private:
  class Row;
  void rebuild(const std::vector<LayerEntry>& entries);
  void show_menu();
  void close_menu();
  void after(Effect effect, bool compose);

  AnnotateState& state_;
  theme::ThemePalette palette_;
  Commands commands_;
  QVBoxLayout* column_ = nullptr;
  std::vector<LayerEntry> built_;
  std::vector<Row*> rows_;
  std::optional<LayerMenu> layer_menu_;
  QWidget* menu_ = nullptr;
  std::optional<LayerMenu> shown_menu_;
  std::map<const void*, std::pair<std::weak_ptr<const std::vector<uint8_t>>, QPixmap>> thumbs_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props
