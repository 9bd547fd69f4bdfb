// The Recording page: the record bar's look, the countdown, what a recording captures, whether
// this program's and other applications' windows are hidden while it records, the recordings
// folder, and the recording time the free space of that folder still allows (measured off the main
// thread).
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_core/thread.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/row_layout.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

using vexil_app::settings::RecordBarStyle;
using vexil_app::settings::RecordingSettings;
using vexil_app::settings::Settings;
using vexil_app::settings::SysAudioMode;

namespace {

constexpr std::array<SysAudioMode, 3> kSysAudio{SysAudioMode::Off, SysAudioMode::AllApps,
                                                SysAudioMode::App};

Switch* record_switch(state::AppState& app, const char* id, bool RecordingSettings::*field,
                      std::function<void()> after = {}) {
  return new Switch(
      QString::fromLatin1(id), [&app, field] { return app.settings.recording.*field; },
      [&app, field, after] {
        change_setting(app, [field](Settings& s) { s.recording.*field = !(s.recording.*field); });
        if (after) after();
      });
}

QWidget* row(Icon icon, const char* title, const char* hint, QWidget* control) {
  return setting_row(icon, message(title), message(hint), control);
}

// The recording time left in the recordings folder: a coloured dot and "free · minutes". The
// folder is measured on a worker thread whenever the page syncs (it shows, or a setting changed).
class Headroom : public QWidget, public Synced {
 public:
  explicit Headroom(state::AppState& app) : app_(app) {
    setObjectName(QStringLiteral("disk-headroom"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    dot_ = new QWidget;
    dot_->setFixedSize(8, 8);
    line->addWidget(dot_);
    text_ = new Label([this] { return shown_; }, Role::TextSecondary, 12);
    text_->setObjectName(QStringLiteral("disk-headroom-text"));
    line->addWidget(text_);
  }
  // 0 red, 1 yellow, 2 green; -1 before the first answer.
  int level() const { return level_; }

  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    paint_dot();
    measure();
  }

 private:
  void measure() {
    if (running_) {
      again_ = true;
      return;
    }
    running_ = true;
    const auto folder = app_.settings.advanced.recordings_dir();
    const uint64_t rate = state::recording_bytes_per_second(
        app_.settings.recording.sys_audio_mode != SysAudioMode::Off, app_.settings.recording.mic);
    auto probe = app_.services().free_disk_space;
    QPointer<Headroom> self(this);
    auto worker = vexil_core::spawn_named("vexil-disk-headroom", [self, folder, rate, probe] {
      auto free = probe ? probe(folder) : vexil_core::err(std::string("no probe"));
      const uint64_t bytes = free.ok() ? *free : 0;  // unmeasurable counts as full
      QMetaObject::invokeMethod(
          qApp,
          [self, bytes, rate] {
            if (self) self->answer(bytes, bytes / rate / 60);
          },
          Qt::QueuedConnection);
    });
    if (!worker.ok()) {
      running_ = false;
      answer(0, 0);
    }
  }

  void answer(uint64_t free, uint64_t minutes) {
    running_ = false;
    shown_ = QString::fromStdString(i18n::manager::lookup_message(
        "settings-disk-eta", {i18n::Arg("free", state::format_bytes(free)),
                              i18n::Arg("minutes", std::to_string(minutes))}));
    level_ = minutes == 0 ? 0 : minutes < 10 ? 1 : 2;
    setProperty("level", level_);
    text_->set_text(shown_.toStdString());
    paint_dot();
    if (std::exchange(again_, false)) measure();
  }

  void paint_dot() {
    if (!palette_) return;
    const Role colour = level_ <= 0 ? Role::Danger : level_ == 1 ? Role::Warning : Role::Success;
    dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                            .arg(theme::to_qcolor((*palette_)[colour]).name(QColor::HexArgb)));
  }

  state::AppState& app_;
  QWidget* dot_;
  Label* text_;
  QString shown_;
  int level_ = -1;
  bool running_ = false;
  bool again_ = false;
  const theme::ThemePalette* palette_ = nullptr;
};

// The folder in effect and its "Choose…" button.
QWidget* recordings_folder_control(SettingsView& view) {
  return folder_control(
      view, QStringLiteral("rec-dir-path"), QStringLiteral("pick-rec-dir"),
      [](const state::AppState& app) { return app.settings.advanced.recordings_dir(); },
      [](SettingsView& v, const std::string& bytes) {
        change_setting(v.app(), [&](Settings& s) {
          s.advanced.recordings_folder = std::filesystem::path(bytes);
        });
      });
}

bool before_saving(state::RecordPhase phase) { return phase != state::RecordPhase::Saving; }

ChipGroup* bar_style_chips(state::AppState& app) {
  return new ChipGroup(
      QStringLiteral("bar-style"), 200,
      [] {
        return std::vector<QString>{i18n::manager::t("common-compact"),
                                    i18n::manager::t("common-with-labels")};
      },
      [&app] {
        return std::optional<std::size_t>(
            app.settings.recording.bar_style == RecordBarStyle::Labeled ? 1 : 0);
      },
      [&app](std::size_t i) {
        app.set_bar_style(i == 0 ? RecordBarStyle::Compact : RecordBarStyle::Labeled);
        app.notify();
      });
}

ChipGroup* countdown_chips(state::AppState& app) {
  return new ChipGroup(
      QStringLiteral("countdown"), 200,
      [] {
        return std::vector<QString>{i18n::manager::t("common-off"),
                                    i18n::manager::t("settings-countdown-3"),
                                    i18n::manager::t("settings-countdown-5")};
      },
      [&app]() -> std::optional<std::size_t> {
        switch (app.settings.recording.countdown_secs) {
          case 0:
            return 0;
          case 3:
            return 1;
          case 5:
            return 2;
          default:
            return std::nullopt;
        }
      },
      [&app](std::size_t i) {
        change_setting(app, [i](Settings& s) {
          s.recording.countdown_secs = i == 0 ? 0 : i == 1 ? 3 : 5;
        });
      });
}

ChipGroup* sys_audio_chips(state::AppState& app) {
  return new ChipGroup(
      QStringLiteral("sys-audio-mode"), 280,
      [] {
        return std::vector<QString>{i18n::manager::t("settings-sys-audio-off"),
                                    i18n::manager::t("settings-sys-audio-all"),
                                    i18n::manager::t("settings-sys-audio-app")};
      },
      [&app] { return chip_index(kSysAudio, app.settings.recording.sys_audio_mode); },
      [&app](std::size_t i) {
        change_setting(app, [i](Settings& s) {
          s.recording.sys_audio_mode = chip_value(kSysAudio, i);
          s.recording.sys_audio = i != 0;
        });
      });
}

// The bar's look, the countdown, which windows are hidden, the keystrokes, the speaker notes and
// the system audio.
Card* take_card(state::AppState& app) {
  auto* one = new Card;
  one->add(row(Icon::SlidersHorizontal, "settings-bar-style", "settings-bar-style-hint",
               bar_style_chips(app)));
  one->add(
      row(Icon::Record, "settings-countdown", "settings-countdown-hint", countdown_chips(app)));
  // Other applications' windows are minimised through the window manager while a display is
  // recorded, where one runs. Desktop icons, the dock and the menu bar (or its items) have no
  // common way to be hidden on X11 desktops, and X11 has no system menu bar to leave out of a
  // capture: those switches are not offered.
  if (app.services().can_hide_other_apps && app.services().can_hide_other_apps())
    one->add(row(Icon::EyeSlash, "settings-hide-other-apps", "settings-hide-other-apps-hint",
                 record_switch(app, "hide-other-apps", &RecordingSettings::hide_other_apps)));
  one->add(row(Icon::AppWindow, "settings-hide-vexil", "settings-hide-vexil-hint",
               record_switch(app, "hide-vexil", &RecordingSettings::hide_vexil)));
  one->add(row(Icon::Keyboard, "settings-capture-keystrokes", "settings-capture-keystrokes-hint",
               record_switch(app, "capture-keys", &RecordingSettings::capture_keystrokes)));
  one->add(row(Icon::ClosedCaptioning, "common-speaker-notes", "settings-speaker-notes-hint",
               record_switch(app, "speaker-notes", &RecordingSettings::show_speaker_notes, [&app] {
                 // At once, by the rule the bars apply: shown while on and no take is saving.
                 if (app.settings.recording.show_speaker_notes && before_saving(app.phase))
                   flow::open_speaker_notes(app);
                 else
                   flow::close_speaker_notes(app);
               })));
  one->add(row(Icon::SpeakerHigh, "common-system-audio", "settings-sys-audio-hint",
               sys_audio_chips(app)));
  return one;
}

}  // namespace

QWidget* recording_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column =
      page_column(page, Icon::Scan, message("common-record"), message("settings-recording-hint"));
  column->addWidget(take_card(app));

  auto* two = new Card;
  two->add(row(Icon::Folder, "settings-save-to", "settings-save-to-hint",
               recordings_folder_control(view)));
  two->add(row(
      Icon::Scan, "settings-auto-zoom", "settings-auto-zoom-hint",
      new Switch(
          QStringLiteral("rec-auto-zoom"), [&app] { return app.settings.editing.auto_zoom; },
          [&app] {
            change_setting(app, [](Settings& s) { s.editing.auto_zoom = !s.editing.auto_zoom; });
          })));
  column->addWidget(two);

  auto* three = new Card;
  three->add(row(Icon::Folder, "settings-disk-headroom", "settings-disk-headroom-hint",
                 new Headroom(app)));
  column->addWidget(three);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings
