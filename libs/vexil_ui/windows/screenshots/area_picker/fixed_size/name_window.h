// The naming window of a new fixed-size preset: a name field prefilled with "Untitled" (64
// characters at most, one line), a hint, Cancel and Save. Save stores the trimmed name and makes
// the preset the default; a blank name is refused with "Enter a name to save.". While it is
// open the area pickers step aside; when it goes, for any reason, they come back once.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/settings/screenshot.h"

class QLabel;
class QPushButton;

namespace vexil_ui::state {
class AppState;
}
namespace vexil_ui::text {
class InputLine;
}
namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

using vexil_app::settings::FixedSizePreset;

inline constexpr size_t kPresetNameLimit = 64;

// The draft with the typed name, trimmed; none when nothing but white space was typed.
std::optional<FixedSizePreset> named_preset(FixedSizePreset draft, std::string_view typed);
// Stores `preset` by its id (a preset with that id is replaced, others stay) as the default.
void store_named_preset(vexil_app::settings::ScreenshotSettings& settings,
                        const FixedSizePreset& preset);
// Pasted or composed text made into one line: line breaks dropped.
std::string one_line(std::string_view text);

class FixedSizeNameWindow : public QWidget {
 public:
  FixedSizeNameWindow(FixedSizePreset draft, std::function<void(const FixedSizePreset&)> saved,
                      const theme::ThemePalette& palette);
  // Save: stores nothing and shows the message for a blank name.
  void save();
  bool empty_message_shown() const;
  bool save_enabled() const;
  text::InputLine* name_field() const { return field_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  FixedSizePreset draft_;
  std::function<void(const FixedSizePreset&)> saved_;
  const theme::ThemePalette* palette_;
  QWidget* box_ = nullptr;
  text::InputLine* field_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* save_ = nullptr;
  bool message_on_ = false;
};

// Opens the window for `draft` (a window already open goes first, without bringing the pickers
// back). `step_aside` runs as it opens; `restore` once it has gone; `saved` with the stored
// preset after the settings were written.
void open_fixed_size_save_name(state::AppState& app, FixedSizePreset draft,
                               std::function<void()> step_aside, std::function<void()> restore,
                               std::function<void(const FixedSizePreset&)> saved);

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
