// A whole-display take on a real X server with the record bar and the speaker notes asked for:
// they show while the take starts and leave the display once it records, so the movie holds the
// desktop alone. The desktop is one flat colour; a frame decoded from the movie must be that
// colour everywhere, which it is not if any pixel of a bar, the notes or the guide got in. Left
// on the screen through a take, our windows are painted out of its frames.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexil_app/live/services.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/process.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/widgets/widgets.h"

namespace vexil_ui::windows::recordings::record_bar {
namespace {
namespace display_take_x11_test {

namespace fs = std::filesystem;
using state::RecordPhase;

void run_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

using vexil_ui::testing::wait_for;

// Frames of `movie` that ffmpeg picks with `pick` (arguments before and after the input), each
// packed RGB24 of `w` × `h`, end to end; empty when none can be decoded.
std::vector<uint8_t> frames_rgb(const fs::path& movie, const fs::path& out, int w, int h,
                                std::vector<std::string> before, std::vector<std::string> after) {
  std::vector<std::string> args{"-v", "error", "-y"};
  args.insert(args.end(), before.begin(), before.end());
  args.insert(args.end(), {"-i", movie.string()});
  args.insert(args.end(), after.begin(), after.end());
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", out.string()});
  auto run = vexil_core::process::system_runner().run("ffmpeg", args);
  if (!run.ok() || !run.value().success()) return {};
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> px{std::istreambuf_iterator<char>(f), {}};
  if (px.empty() || px.size() % (size_t(w) * size_t(h) * 3) != 0) return {};
  return px;
}

// The last frame of `movie`.
std::vector<uint8_t> last_frame_rgb(const fs::path& movie, const fs::path& out, int w, int h) {
  return frames_rgb(movie, out, w, h, {"-sseof", "-0.5"}, {"-frames:v", "1"});
}

// Frames of `movie` four times a second after its first half second.
std::vector<uint8_t> sampled_frames_rgb(const fs::path& movie, const fs::path& out, int w, int h) {
  return frames_rgb(movie, out, w, h, {"-ss", "0.5"}, {"-vf", "fps=4"});
}

// Pixels of `px` that are not the desktop's colour 0x3060a0, within the encoder's rounding.
size_t off_desktop(const std::vector<uint8_t>& px) {
  size_t off = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    const bool near = std::abs(px[i] - 0x30) <= 12 && std::abs(px[i + 1] - 0x60) <= 12 &&
                      std::abs(px[i + 2] - 0xa0) <= 12;
    if (!near) ++off;
  }
  return off;
}

// The windows wired and the real capture services in place for a take of `source` into
// `folder`: no countdown, no sound, the screen and the speaker notes on.
void set_up_take(state::AppState& app, const fs::path& folder,
                 vexil_app::settings::RecordSource source) {
  // The capture flow wires the windows when first used: wired now, the tray stays in place.
  (void)flow::capture_flow();
  flow::wire_recording_windows();
  state::install_capture_services([] { return vexil_app::live::CaptureServices::linux_default(); });
  auto& s = app.settings;
  s.advanced.recordings_folder = folder;
  s.last_source = source;
  s.recording.countdown_secs = 0;
  s.recording.sys_audio_mode = vexil_app::settings::SysAudioMode::Off;
  s.recording.screen = true;
  s.recording.show_speaker_notes = true;
}

TEST(DisplayTakeX11, NeitherTheBarNorTheNotesNorTheGuideAreRecorded) {
  testing::x11_qt_app();
  i18n::manager::init(std::string("en-US"));
  const vexil_ui::testing::NoAnimations no_animations;
  auto fixture = vexil_capture::testing::X11Fixture::open();
  ASSERT_NE(fixture, nullptr);
  // The desktop: one flat colour over the whole display.
  fixture->window(0, 0, 1920, 1080, 0x3060a0);
  fixture->sync();

  vexil_core::testing::TempDir dir("display-take");
  testing::ScopedAppState app;
  set_up_take(*app, dir.path(), vexil_app::settings::RecordSource::Display);
  // The tray that gives the way back to a hidden bar (this server has no panel to hold one).
  state::recording_windows().bars_can_hide = [] { return true; };
  app->settings.recording.hide_vexil = true;

  state::start_or_countdown(*app);
  ASSERT_TRUE(wait_for([&] { return app->phase == RecordPhase::Recording; }));
  auto gone = [](const auto& window) { return window.isNull() || !window->isVisible(); };
  EXPECT_TRUE(wait_for([&] {
    return app->bars_hidden && gone(app->record_bar_window) && gone(app->speaker_notes_window) &&
           gone(app->area_guide_window);
  }));
  EXPECT_TRUE(app->bars_hidden);
  EXPECT_TRUE(gone(app->record_bar_window));
  EXPECT_TRUE(gone(app->speaker_notes_window));
  EXPECT_TRUE(gone(app->area_guide_window));
  run_for(1500);  // the desktop alone for a while: the movie ends on it
  state::stop_sequence(*app);
  ASSERT_TRUE(wait_for([&] { return app->phase == RecordPhase::Idle; }, 30000));
  ASSERT_TRUE(app->last_saved);
  const fs::path movie = app->last_saved->bundle / "screen.mov";
  ASSERT_TRUE(fs::exists(movie));

  const auto px = last_frame_rgb(movie, dir / "frame.rgb", 1920, 1080);
  ASSERT_FALSE(px.empty());
  // Every pixel the desktop's colour, within what the encoder's rounding leaves.
  EXPECT_EQ(off_desktop(px), 0u) << "pixels that are not the desktop";
  state::install_capture_services(nullptr);
  state::recording_windows() = {};
}

// The record bar and the speaker notes stay on the display through the take (nothing hides
// them) and a notice comes up during it (and, in the second take, the first one's "Recording
// saved" notice is still up), all over the recorded display or area: the stream paints them out,
// so every sampled frame is the desktop's colour alone.
TEST(DisplayTakeX11, OurWindowsLeftOnTheScreenAreNotInTheFrames) {
  testing::x11_qt_app();
  i18n::manager::init(std::string("en-US"));
  const vexil_ui::testing::NoAnimations no_animations;
  auto fixture = vexil_capture::testing::X11Fixture::open();
  ASSERT_NE(fixture, nullptr);
  fixture->window(0, 0, 1920, 1080, 0x3060a0);
  fixture->sync();
  struct Case {
    const char* what;
    vexil_app::settings::RecordSource source;
    vexil_app::settings::CaptureArea area;
    int width, height;
  };
  const Case cases[] = {
      {"display", vexil_app::settings::RecordSource::Display, {}, 1920, 1080},
      {"area over the bottom",
       vexil_app::settings::RecordSource::Area,
       {160, 480, 1600, 600},
       1600,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vexil_core::testing::TempDir dir("own-windows-take");
    testing::ScopedAppState app;
    set_up_take(*app, dir.path(), c.source);
    if (c.source == vexil_app::settings::RecordSource::Area) app->settings.last_area = c.area;
    app->settings.recording.hide_vexil = false;

    state::start_or_countdown(*app);
    ASSERT_TRUE(wait_for([&] { return app->phase == RecordPhase::Recording; }));
    auto shown = [](const auto& window) { return !window.isNull() && window->isVisible(); };
    ASSERT_TRUE(wait_for(
        [&] { return shown(app->record_bar_window) && shown(app->speaker_notes_window); }));
    // And the notes tell so.
    auto* note = app->speaker_notes_window->findChild<QLabel*>(QStringLiteral("notes-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Not included in export"));
    state::recording_windows().tell(*app, "a notice during the take");
    run_for(1500);
    state::stop_sequence(*app);
    ASSERT_TRUE(wait_for([&] { return app->phase == RecordPhase::Idle; }, 30000));
    ASSERT_TRUE(app->last_saved);
    const fs::path movie = app->last_saved->bundle / "screen.mov";
    ASSERT_TRUE(fs::exists(movie));
    const auto px = sampled_frames_rgb(movie, dir.path() / "frames.rgb", c.width, c.height);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(off_desktop(px), 0u)
        << "pixels of ours in " << px.size() / (size_t(c.width) * c.height * 3) << " frames";
    state::install_capture_services(nullptr);
    state::recording_windows() = {};
  }
}

}  // namespace display_take_x11_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::record_bar
