#include "vexil_ui/windows/shared/exclusion.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <optional>

#include "vexil_app/settings/enums.h"
#include "vexil_capture/own_windows.h"
#include "vexil_capture/sources.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/qt_app.h"

namespace {

using namespace vexil_ui::windows;
namespace state = vexil_ui::state;

constexpr SharingType kShown = SharingType::ReadOnly;
constexpr SharingType kOut = SharingType::None;

TEST(Exclusion, WindowsByTitleSizeAndFlags) {
  SharingFlags none;
  SharingFlags include_own;
  include_own.include_own_windows = true;
  SharingFlags recording;
  recording.recording_active = true;
  SharingFlags bar_77;
  bar_77.bar_window_number = 77;
  SharingFlags bar_77_shared = bar_77;
  bar_77_shared.bar_shareable = true;

  struct Case {
    const char* title;
    QSizeF size;
    int64_t id;
    const SharingFlags* flags;
    SharingType expected;
  };
  const QSizeF big(800, 600);
  const Case cases[] = {
      // Everything off.
      {"Vexil Shot Toast", {360, 44}, 1, &none, kOut},
      {"Vexil Overlay", big, 2, &none, kOut},
      {"Vexil Overlay 2", big, 3, &none, kOut},
      // "Capture Glimmet" off: every window of ours but Settings stays out.
      {"Vexil Overlay2", big, 3, &none, kOut},
      {"Vexil Shot", {40, 40}, 4, &none, kOut},
      {"Vexil Shot OCR", big, 5, &none, kOut},
      {"Vexil Record Bar", {400, 60}, 6, &none, kOut},
      {"", {200, 50}, 7, &none, kOut},
      {"", {399, 800}, 7, &none, kOut},
      {"", {500, 500}, 8, &none, kOut},
      {"", {400, 400}, 8, &none, kOut},
      {"Settings", big, 9, &none, kShown},
      {"设置", big, 9, &none, kShown},
      {"Screenshot History", big, 10, &none, kOut},
      {" Vexil Shot Toast ", {360, 44}, 11, &none, kOut},
      // Including own windows lets ordinary windows and the OCR window in, no other capture UI.
      {"Vexil Overlay2", big, 3, &include_own, kShown},
      {"", {500, 500}, 8, &include_own, kShown},
      {"Screenshot History", big, 10, &include_own, kShown},
      {"Vexil Shot OCR", big, 5, &include_own, kShown},
      {"Vexil Shot Toast", {360, 44}, 1, &include_own, kOut},
      // A recording lets the capture UI in; the record bar follows its own flag.
      {"Vexil Shot Toast", {360, 44}, 1, &recording, kShown},
      {"Vexil Overlay 1", big, 2, &recording, kShown},
      {"Vexil Record Bar", {400, 60}, 6, &recording, kOut},
      {"Vexil Area Guide", big, 12, &recording, kOut},
      // The speaker notes go with the bar.
      {"Vexil Speaker Notes", {280, 360}, 13, &recording, kOut},
      {"Vexil Speaker Notes", {280, 360}, 13, &bar_77_shared, kShown},
      // The bar by its id, whatever its title, except a settings window.
      {"Anything", big, 77, &bar_77, kOut},
      {"Anything", big, 77, &bar_77_shared, kShown},
      {"Settings", big, 77, &bar_77, kShown},
      {"Vexil Record Bar", {400, 60}, 6, &bar_77_shared, kShown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sharing_for(QString::fromUtf8(c.title), c.size, c.id, *c.flags), c.expected)
        << '"' << c.title << "\" " << c.size.width() << "x" << c.size.height();
  }
}

// A window the user sees under a title of their language is still known by its role.
TEST(Exclusion, TheRoleDecidesOverTheTitle) {
  vexil_ui::testing::qt_app();
  SharingFlags include_own;
  include_own.include_own_windows = true;
  QWidget pin;
  pin.setWindowTitle(QStringLiteral("Pinned Screenshot"));
  EXPECT_EQ(window_role(&pin), QStringLiteral("Pinned Screenshot")) << "no role: the title";
  EXPECT_EQ(sharing_for(window_role(&pin), QSizeF(600, 400), 0, include_own), kShown);
  set_window_role(&pin, "Vexil Shot Pin");
  EXPECT_EQ(window_role(&pin), QStringLiteral("Vexil Shot Pin"));
  EXPECT_EQ(sharing_for(window_role(&pin), QSizeF(600, 400), 0, include_own), kOut);
  EXPECT_EQ(window_role(nullptr), QString());
  // The record bar and the area guide follow the bar's flag by their roles, whatever their titles.
  SharingFlags bar_shared = include_own;
  bar_shared.bar_shareable = true;
  for (const char* role : {"Vexil Record Bar", "Vexil Area Guide"}) {
    SCOPED_TRACE(role);
    QWidget bar;
    bar.setWindowTitle(QStringLiteral("Recording"));
    set_window_role(&bar, role);
    EXPECT_EQ(sharing_for(window_role(&bar), QSizeF(600, 600), 0, include_own), kOut);
    EXPECT_EQ(sharing_for(window_role(&bar), QSizeF(600, 600), 0, bar_shared), kShown);
  }
}

TEST(Exclusion, TheSettingsTitleInEitherLanguage) {
  struct Case {
    const char* title;
    bool settings;
  };
  const Case cases[] = {
      {"Settings", true},
      {"设置", true},
      {"Glimmet Settings", false},
      {"Glimmet 设置", false},
      {"settings", false},
      {" Settings", false},
      {"Screenshot History", false},
      {"", false},
  };
  for (const char* language : {"zh-CN", "en-US"}) {
    vexil_ui::i18n::manager::init(language);
    for (const Case& c : cases) {
      EXPECT_EQ(is_settings_title(QString::fromUtf8(c.title)), c.settings)
          << language << " \"" << c.title << '"';
    }
  }
}

TEST(Exclusion, RecordingFlagsFromThePhaseAndTheRecordedWindow) {
  using enum state::RecordPhase;
  constexpr auto kDisplay = vexil_app::settings::RecordSource::Display;
  constexpr auto kWindow = vexil_app::settings::RecordSource::Window;
  struct Case {
    state::RecordPhase phase;
    vexil_app::settings::RecordSource source;
    std::optional<uint64_t> last_window;
    int64_t bar;
    bool hide_vexil;
    bool active;
    bool bar_shareable;
  };
  const Case cases[] = {
      {Idle, kDisplay, std::nullopt, 0, false, false, false},
      {Paused, kDisplay, std::nullopt, 0, false, true, true},
      {Countdown, kDisplay, std::nullopt, 0, false, true, true},
      {Saving, kDisplay, std::nullopt, 0, true, true, false},
      {Recording, kDisplay, std::nullopt, 42, true, true, false},
      // The recorded window is the bar: it stays in the recording.
      {Recording, kWindow, 42, 42, true, true, true},
      {Recording, kWindow, 41, 42, true, true, false},
      // No bar styled yet and no window: the setting decides.
      {Recording, kWindow, 0, 0, true, true, false},
      {Recording, kWindow, 0, 0, false, true, true},
      {static_cast<state::RecordPhase>(6), kDisplay, std::nullopt, 0, false, false, false},
  };
  for (const Case& c : cases) {
    const CaptureExclusion e =
        capture_exclusion(c.phase, c.source, c.last_window, c.bar, c.hide_vexil);
    EXPECT_EQ(e.recording_active, c.active) << int(c.phase);
    EXPECT_EQ(e.bar_shareable, c.bar_shareable) << int(c.phase) << " bar " << c.bar;
  }
}

TEST(Exclusion, CaptureUiTitles) {
  for (const char* t :
       {"Vexil Overlay", "Vexil Overlay 3", "Vexil Shot", "Vexil Camera", "Vexil Shot OCR",
        "Vexil Shot Menu", "Vexil Shot Toast", "Vexil Shot Scroll", "Vexil Shot Overlay",
        "Vexil Shot Overlay Toast", "Vexil Shot Scroll Preview", "\tVexil Camera\n"})
    EXPECT_TRUE(is_capture_ui_title(QString::fromUtf8(t))) << t;
  for (const char* t : {"", "Vexil Overlay2", "Vexil", "Vexil Record Bar", "Settings",
                        "vexil shot toast", "Vexil Shots"})
    EXPECT_FALSE(is_capture_ui_title(QString::fromUtf8(t))) << t;
}

// Each kind of our windows, titled as the user sees it and known by its role: whether a still
// shows it (with "Capture Glimmet" off and on), whether a recording does, and whether the window
// picker and the window lists offer it.
TEST(Exclusion, EachKindOfOurWindowsInStillsRecordingsAndWindowPicks) {
  using vexil_capture::own_windows::Kind;
  SharingFlags still;
  SharingFlags still_with_ours;
  still_with_ours.include_own_windows = true;
  SharingFlags recording;
  recording.recording_active = true;
  struct Row {
    Kind kind;
    bool in_still, in_still_with_ours, in_recording, offered_as_window;
  };
  const Row rows[] = {
      {Kind::PickerPanel, false, false, true, false},
      {Kind::Shot, false, false, true, false},
      {Kind::Camera, false, false, true, false},
      {Kind::AreaGuide, false, false, false, false},
      {Kind::ShotToast, false, false, true, false},
      {Kind::ShotScroll, false, false, true, false},
      {Kind::ShotOverlay, false, false, true, false},
      {Kind::ShotOverlayToast, false, false, true, false},
      {Kind::ShotScrollPreview, false, false, true, false},
      {Kind::ShotOcr, false, true, true, true},
      {Kind::ShotMenu, false, false, true, true},
      {Kind::ShotPin, false, false, true, true},
      {Kind::RecordBar, false, false, false, true},
      {Kind::RegionMini, false, false, true, true},
  };
  const QSizeF size(600, 400);
  for (const Row& r : rows) {
    const std::string role(vexil_capture::own_windows::role(r.kind));
    SCOPED_TRACE(role);
    const QString name = QString::fromStdString(role);
    EXPECT_EQ(sharing_for(name, size, 0, still) == kShown, r.in_still);
    EXPECT_EQ(sharing_for(name, size, 0, still_with_ours) == kShown, r.in_still_with_ours);
    EXPECT_EQ(sharing_for(name, size, 0, recording) == kShown, r.in_recording);
    const std::string_view rule_name = vexil_capture::sources::own_rule_name("Glimmet", role);
    EXPECT_EQ(!vexil_capture::sources::is_own_overlay_title(rule_name), r.offered_as_window);
    EXPECT_EQ(vexil_capture::own_windows::kind_of_role(role), r.kind);
  }
  // An overlay over a display is an overlay; a name that only starts the same is not.
  EXPECT_EQ(
      vexil_capture::own_windows::kind_of_role(vexil_capture::own_windows::picker_panel_role(2)),
      Kind::PickerPanel);
  EXPECT_EQ(vexil_capture::own_windows::kind_of_role("Vexil Overlay2"), std::nullopt);
}

}  // namespace
