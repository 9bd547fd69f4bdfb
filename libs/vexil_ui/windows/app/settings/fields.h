// The text fields of the settings window: one `InputLine` per field in the 220 × 32 box, with the
// field's limit (and digits only for the port). What is typed reaches the setting at each edit
// that leaves no composition, at Enter, when the field loses the focus and when the window closes.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/model.h"

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::text {
class InputLine;
}

namespace vexil_ui::windows::app::settings {

class SettingsView;

// The stored text of a field (the port as decimal text, empty for 0).
std::string field_value(const vexil_app::settings::Settings& settings, Field field);
// Writes a field's text, trimmed (the port parsed), into the settings.
void store_field(vexil_app::settings::Settings& settings, Field field, std::string_view text);

class InputBox;

// A folder row: the folder in effect (`current`, in a monospace label `path_id`) and the
// "Choose…" button `button_id`. A chosen folder that exists and whose name is UTF-8 goes to
// `chosen`; any other is refused (`refused`, when given, is told) and the setting keeps its value.
QWidget* folder_control(SettingsView& view, const QString& path_id, const QString& button_id,
                        std::function<std::filesystem::path(const state::AppState&)> current,
                        std::function<void(SettingsView&, const std::string&)> chosen,
                        std::function<void()> refused = nullptr);

// A secret's box beside its eye: the box masked unless `flag`; a click on the eye flips `flag`
// (which lives in the view) and redraws.
QWidget* secret_control(SettingsView& view, InputBox* box, const QString& eye_id, bool& flag);

class InputBox : public QWidget, public Synced {
 public:
  InputBox(SettingsView& view, const QString& id, Field field, Text placeholder);

  text::InputLine* line() const { return line_; }
  // A secret field: masked unless `revealed()` answers true.
  void set_secret(std::function<bool()> revealed) { revealed_ = std::move(revealed); }
  Field field() const { return field_; }
  // The text into the setting, then a queued save (no notification: the box shows it already).
  void commit();
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SettingsView& view_;
  Field field_;
  Text placeholder_;
  std::function<bool()> revealed_;
  text::InputLine* line_;
  const theme::ThemePalette* palette_ = nullptr;
};

}  // namespace vexil_ui::windows::app::settings
