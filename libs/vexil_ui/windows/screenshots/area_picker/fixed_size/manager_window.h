// The fixed-size preset manager: a small floating window listing "None" and every stored preset
// by name and size, where the user picks the default of the pause menu or deletes presets. It
// neither creates nor edits presets. Every change is written to the settings at once.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_app::settings {
struct FixedSizePreset;
}

class QScrollArea;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

// A row's text: "<name> · <width>×<height>".
QString manager_row_label(const std::string& name, uint32_t width, uint32_t height);

class FixedSizePresetManagerView : public QWidget {
  Q_OBJECT

 public:
  explicit FixedSizePresetManagerView(state::AppState& app);

  // Rebuilds the rows from the settings as they are now.
  void render();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Applies `change` to the screenshot settings, saves them and tells every observer.
  template <class Change>
  void change_settings(Change&& change);
  // The parts `render` builds: the scrolling list of rows ("no size" first, then each preset)
  // and the footer with the close button.
  QScrollArea* preset_list(const theme::ThemePalette& pal);
  QWidget* none_row(const theme::ThemePalette& pal, bool has_default, QWidget* list);
  QWidget* preset_row(const theme::ThemePalette& pal,
                      const vexil_app::settings::FixedSizePreset& preset, bool is_default,
                      QWidget* list);
  void add_footer(QVBoxLayout* body, const theme::ThemePalette& pal);

  state::AppState& app_;
  QWidget* root_ = nullptr;
};

// Opens the manager, or brings the open one to the front. Answers the window (null when it could
// not be made).
FixedSizePresetManagerView* open_fixed_size_manager(state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
