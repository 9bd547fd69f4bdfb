// The settings window: a column of tabs beside one page at a time. Pages are made the first time
// they show and kept; a change of the state, the language or the colours syncs the window's
// widgets again. The view owns no settings: every control edits the running copy in `AppState`
// through `change_setting`.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/settings/model.h"
#include "vexil_ui/windows/app/settings/shortcuts_model.h"

class QStackedWidget;
class QScrollArea;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QAbstractButton;

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::settings {

class FocusRing;

// The change of every control: edit the copy, re-apply the proxy and queue its save
// (`write_settings`; a failed save prints its line and the value stays), then notify.
void change_setting(state::AppState& app,
                    const std::function<void(vexil_app::settings::Settings&)>& edit);

// The answer of a folder prompt: the chosen path's bytes, or none when cancelled or failed.
using FolderAnswer = std::function<void(std::optional<QByteArray> path)>;
// Opens a folder prompt over `parent` with `accept` on its confirm button, showing `start` (the
// folder in effect) first; answers later.
using FolderChooser = std::function<void(QWidget* parent, const QString& accept,
                                         const QString& start, FolderAnswer answer)>;

class SettingsView : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsView(state::AppState& app, QWidget* parent = nullptr);
  ~SettingsView() override;

  state::AppState& app() { return app_; }
  SettingsPage page() const { return page_; }
  // Shows `page`, making it on its first showing; commits the focused field and closes the
  // page's menus first.
  void show_page(SettingsPage page);
  // The page's widget once made, else null.
  QWidget* page_widget(SettingsPage page) const;

  // The group of the shortcuts page (0 recording, 1 screenshot, 2 editing).
  uint8_t shortcut_group = 0;
  // Which pop-up menu of the screenshot page is open; the middle one is the corner menu.
  std::array<bool, 3> shot_menus{};
  // The secrets of the advanced page (proxy password, image-service key) shown in clear.
  bool reveal_advanced_secrets = false;
  // The access key of the AI page shown in clear; the transcription key likewise.
  bool reveal_ai_key = false;
  bool reveal_transcription_key = false;

  // ---- Recording a shortcut ----
  const ShortcutRecorder& recorder() const { return recorder_; }
  // A click on a slot's key chip: every key binding and hotkey is suspended and the window's
  // keys go to the recorder (the hotkey listener reports double taps for screenshot slots).
  void begin_binding_capture(ShortcutSlot slot);
  // A binding for the slot being recorded: stored and applied at once, or asked about.
  void commit_binding(std::string_view binding);
  // Takes the chord the hotkey listener reported for this recording, if any.
  void take_captured_shot_shortcut();
  // The clear control of a slot's chip: the slot is emptied and saved.
  void clear_binding(ShortcutSlot slot);
  void use_binding_here();
  void keep_binding_owner();
  // The group of the shortcuts page; a recording goes on.
  void select_shortcut_tab(uint8_t group);
  // Every shortcut table back to its defaults, applied at once.
  void reset_shortcuts();
  // Tests: the recorder's clock.
  void set_recorder_clock(ShortcutRecorder::Clock clock) { recorder_.set_clock(std::move(clock)); }
  void set_grab_probe(ShortcutRecorder::GrabProbe probe) {
    recorder_.set_grab_probe(std::move(probe));
  }

  // The colours for the theme setting and the desktop's preference.
  const theme::ThemePalette& palette() const;
  // Texts, states and colours again.
  void resync();

  // Tests: the desktop's preference instead of the portal's, and a chooser instead of the file
  // dialog (both process-wide; empty restores the default).
  static void set_system_dark_override(std::optional<bool> dark);
  static void set_folder_chooser(FolderChooser chooser);
  static FolderChooser folder_chooser();

 signals:
  // Before the window goes: fields commit what they hold.
  void closing();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The tabs and margins for a window `width` wide.
  void fit_width(int width);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* make_page(SettingsPage page);
  void capture_key(const QKeyEvent& event);
  void apply(RecorderEffects effects);
  void sync_banner(const theme::ThemePalette& colours);

  state::AppState& app_;
  SettingsPage page_ = SettingsPage::Screenshot;
  QStackedWidget* stack_ = nullptr;
  QScrollArea* body_ = nullptr;
  QWidget* tabs_ = nullptr;
  QHBoxLayout* root_ = nullptr;
  std::optional<bool> narrow_;  // laid out for a narrow tile (none before the first layout)
  std::array<QPointer<QWidget>, kPageCount> pages_{};
  const theme::ThemePalette* synced_palette_ = nullptr;
  bool sync_queued_ = false;
  ShortcutRecorder recorder_;
  QWidget* conflict_prompt_ = nullptr;
  FocusRing* focus_ring_ = nullptr;
  QWidget* banner_box_ = nullptr;
  QLabel* banner_ = nullptr;
  QAbstractButton* banner_close_ = nullptr;
  // The banner text the user dismissed; the banner shows again when its text changes.
  // The failed save whose banner was dismissed (its number); a later failure shows again.
  uint64_t dismissed_failure_ = 0;
};

}  // namespace vexil_ui::windows::app::settings
