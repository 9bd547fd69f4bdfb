// The stills of an opening: the desktop stage and its pause come first when the desktop is
// cleaned for the shot, and the stage goes back once the stills are taken.
#include "vexil_ui/windows/screenshots/area_picker/opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil_app/settings/settings.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace {

using std::chrono::milliseconds;

struct Recorder {
  std::vector<std::string> calls;
  bool stage_applies = true;
  std::optional<vexil_app::settings::StageOptions> staged_with;

  PickerServices services() {
    PickerServices s;
    s.stage_desktop = [this](const vexil_app::settings::StageOptions& options) {
      calls.push_back("stage");
      staged_with = options;
      return stage_applies;
    };
    s.restore_desktop = [this] { calls.push_back("restore"); };
    s.pause = [this](milliseconds ms) { calls.push_back("pause " + std::to_string(ms.count())); };
    s.stills = [this](bool include_own) {
      calls.push_back(include_own ? "stills with ours" : "stills");
      return std::vector<PickerServices::DisplayStill>(2);
    };
    return s;
  }
};

TEST(PickerOpening, CleanDesktopStagesAndWaitsBeforeTheStills) {
  struct Case {
    state::ShotPickerMode mode;
    bool clean;
    bool applies;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {state::ShotPickerMode::Area, true, true, {"stage", "pause 300", "stills", "restore"}},
      {state::ShotPickerMode::Scrolling, true, true, {"stage", "pause 300", "stills", "restore"}},
      // Nothing applied (a stage already up): the pause stays, nothing to put back here.
      {state::ShotPickerMode::Area, true, false, {"stage", "pause 300", "stills"}},
      // No cleaning, or a text mode: the stills at once, no 48 ms floor.
      {state::ShotPickerMode::Area, false, true, {"stills"}},
      {state::ShotPickerMode::Ocr, true, true, {"stills"}},
      {state::ShotPickerMode::Translate, true, true, {"stills"}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    recorder.stage_applies = c.applies;
    PickerServices services = recorder.services();
    vexil_app::settings::Settings settings;
    settings.screenshot.clean_desktop = c.clean;
    settings.screenshot.include_vexil = false;
    const auto stills = take_stills(services, settings, c.mode);
    EXPECT_EQ(stills.size(), 2u);
    EXPECT_EQ(recorder.calls, c.calls) << int(c.mode) << " clean " << c.clean;
    if (recorder.staged_with) {
      EXPECT_TRUE(recorder.staged_with->hide_desktop_icons);
    }
  }
}

TEST(PickerOpening, StillDelayByModeAndSetting) {
  EXPECT_EQ(still_delay(state::ShotPickerMode::Area, true), milliseconds(300));
  EXPECT_EQ(still_delay(state::ShotPickerMode::Area, false), milliseconds(0));
  for (uint8_t mode = 1; mode <= 4; ++mode)
    EXPECT_EQ(still_delay(state::ShotPickerMode(mode), true), milliseconds(0)) << int(mode);
  EXPECT_EQ(still_delay(state::ShotPickerMode(6), true), milliseconds(300));  // append
}

TEST(PickerOpening, OwnWindowsFollowTheSetting) {
  Recorder recorder;
  PickerServices services = recorder.services();
  vexil_app::settings::Settings settings;
  settings.screenshot.clean_desktop = false;
  settings.screenshot.include_vexil = true;
  take_stills(services, settings, state::ShotPickerMode::Area);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"stills with ours"});
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
