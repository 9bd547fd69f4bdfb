// The editor's layer panel at the body's left, shown when there are two captures or an overlay:
// its header with the title and the add-overlay button, and the list of captures and overlays.
#pragma once

#include <QWidget>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/layer_list.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;

namespace vexil_ui::windows::screenshots::editor {

namespace kit {
class BarButton;
}  // namespace kit

class LayerPanel : public QWidget {
 public:
  // `add_overlay` runs for the header's button; the list's commands are the list's own.
  LayerPanel(AnnotateState& state, const theme::ThemePalette& palette,
             std::function<void()> add_overlay, props::LayerList::Commands list_commands,
             QWidget* parent);

  // Shows the panel when the record asks for it, with the list as it stands.
  void sync();
  void set_palette(const theme::ThemePalette& palette);
  void retranslate();

 private:
  AnnotateState& state_;
  QLabel* title_ = nullptr;
  kit::BarButton* overlay_add_ = nullptr;
  props::LayerList* layer_list_ = nullptr;
};

}  // namespace vexil_ui::windows::screenshots::editor
