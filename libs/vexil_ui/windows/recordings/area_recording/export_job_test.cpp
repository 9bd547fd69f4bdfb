#include "vexil_ui/windows/recordings/area_recording/export_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <fstream>
#include <iterator>

#include "vexil_core/quit.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace fs = std::filesystem;
namespace rr = vexil_app::region_record;

std::shared_ptr<RegionRecording> recording(uint32_t frames, uint32_t w = 64, uint32_t h = 48) {
  auto rec = std::make_shared<RegionRecording>();
  for (uint32_t i = 0; i < frames; ++i) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t k = 0; k < px.size(); ++k) px[k] = static_cast<uint8_t>(k * 7 + i * 31);
    rec->frames.push_back(rr::RegionFrame::from_bgra(i * 100ull, px, w, h).value());
  }
  return rec;
}

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class FakeHost : public RegionExportHost {
 public:
  bool has_recording() const override { return true; }
  std::shared_ptr<const RegionRecording> recording() const override { return rec; }
  RegionExportOptions export_options() const override { return options; }
  RegionExportState& export_state() override { return state; }
  fs::path screenshot_dir() const override { return shots; }
  void persist_options() override { ++persisted; }
  void close_dialog_and_menus() override { ++closed_menus; }
  void redraw() override { ++redraws; }
  void hide_for_save_panel() override { hidden = true; }
  void show_after_save_panel() override { hidden = false; }
  QObject* lifetime() override { return life.get(); }
  bool dark_look() const override { return dark; }

  std::shared_ptr<RegionRecording> rec =
      ::vexil_ui::windows::recordings::area_recording::recording(12);
  RegionExportOptions options;
  RegionExportState state;
  fs::path shots;
  int persisted = 0;
  int closed_menus = 0;
  int redraws = 0;
  bool hidden = false;
  bool dark = true;
  std::unique_ptr<QObject> life = std::make_unique<QObject>();
};

class RegionExportJob : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = region_export_services();
    auto& s = region_export_services();
    s.panel_delay_ms = 0;
    s.toast = [this](const QString& t) { toasts.push_back(t.toStdString()); };
    // The saved notice, by the file it names.
    s.saved = [this](const fs::path& file, bool dark) {
      toasts.push_back("saved " + file.filename().string());
      looks.push_back(dark);
    };
    s.choose_path = [this](const fs::path& dir, const QString& name) -> std::optional<fs::path> {
      ++panels;
      panel_dir = dir;
      panel_name = name.toStdString();
      return chosen;
    };
    s.copy_gif = [this](const fs::path& p, std::function<void(std::string)> done) {
      copied.push_back(p);
      done("");
    };
    host.shots = dir / "shots";
    fs::create_directories(host.shots);
    host.options.trim_end_ms = 100000;
  }
  void TearDown() override {
    // A job still running would tell its end to the next test's services (a job whose picker
    // was closed leaves the state as it was).
    wait_for([this] { return !host.state.exporting || !host.life; });
    region_export_services() = saved_;
  }

  // Runs the event loop until `done` holds (or a generous limit passes: the first frame drawn
  // with keys starts the fonts, which takes long in a sanitizer build on a loaded machine).
  template <typename Pred>
  bool wait_for(Pred done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
  }
  bool wait_idle() {
    return wait_for([this] { return !host.state.exporting && !toasts.empty(); });
  }

  testing::QtAppFirst app_;
  vexil_core::testing::TempDir dir{"region-export-job"};
  FakeHost host;
  std::vector<std::string> toasts;
  // The look of each saved notice (dark or not).
  std::vector<bool> looks;
  std::vector<fs::path> copied;
  int panels = 0;
  fs::path panel_dir;
  std::string panel_name;
  std::optional<fs::path> chosen;
  RegionExportServices saved_;
};

TEST_F(RegionExportJob, ReuseFollowsWhatShapesTheFile) {
  const fs::path file = dir / "a.gif";
  std::ofstream(file) << "gif";
  RegionExportOptions o;
  o.fps = 9;  // snaps to 8
  o.quality = 80;
  o.trim_end_ms = 900;
  RegionExportMemo m;
  m.path = file.native();
  m.trim_end_ms = 900;
  m.frame_count = 10;
  m.keyframe_count = 2;
  m.fps = 8;
  m.quality = 75;
  m.show_cursor = m.show_left_click = m.show_right_click = m.show_scroll = true;
  const auto reusable = [&](RegionExportOptions opt, uint64_t frames = 10) {
    return reusable_export_path(m, opt, frames, 2, RegionRecordFormat::Gif).has_value();
  };
  EXPECT_TRUE(reusable(o));
  auto faster = o;
  faster.speed = 2;
  EXPECT_TRUE(reusable(faster)) << "speed does not shape the file";
  auto keys = o;
  keys.show_keys = true;
  EXPECT_FALSE(reusable(keys)) << "an overlay switch";
  auto trimmed = o;
  trimmed.trim_start_ms = 100;
  EXPECT_FALSE(reusable(trimmed)) << "the range";
  EXPECT_FALSE(reusable(o, 11)) << "the frame count";
  EXPECT_FALSE(reusable_export_path(m, o, 10, 2, RegionRecordFormat::Mp4)) << "another format";
  fs::remove(file);
  EXPECT_FALSE(reusable(o)) << "the file is gone";

  EXPECT_EQ(snap_region_fps(RegionRecordFormat::Gif, 24), 15u);
  EXPECT_EQ(snap_region_fps(RegionRecordFormat::Mp4, 24), 24u);
  EXPECT_EQ(snap_region_fps(RegionRecordFormat::Webp, 11), 10u) << "ties go to the smaller";
}

TEST_F(RegionExportJob, NothingRecordedShowsAToastAndNoPanel) {
  host.rec = recording(0);
  save_region_recording(host, SaveMode::Dialog);
  QCoreApplication::processEvents();
  EXPECT_EQ(toasts, (std::vector<std::string>{"Nothing recorded yet"}));
  EXPECT_EQ(panels, 0);
  EXPECT_FALSE(host.hidden);
}

TEST_F(RegionExportJob, DialogSaveProposesANameOfTheFormat) {
  host.options.format = RegionRecordFormat::Mp4;
  chosen = dir / "chosen.mp4";
  save_region_recording(host, SaveMode::Dialog);
  EXPECT_TRUE(host.hidden) << "nothing covers the panel";
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(panel_dir, host.shots);
  EXPECT_EQ(panel_name.rfind("Glimmet-", 0), 0u);
  EXPECT_EQ(fs::path(panel_name).extension(), ".mp4");
  EXPECT_FALSE(host.hidden);
  EXPECT_EQ(toasts, (std::vector<std::string>{"saved chosen.mp4"}));
  EXPECT_TRUE(fs::exists(dir / "chosen.mp4"));
  EXPECT_EQ(host.state.export_progress, 100);
  EXPECT_EQ(host.state.last_dir, dir.path().native());
  ASSERT_TRUE(host.state.last_export);
  EXPECT_EQ(host.state.last_export->path, (dir / "chosen.mp4").native());
}

// A name typed without the format's extension (or with another) gets it: the file is written in
// the format chosen.
TEST_F(RegionExportJob, DialogSaveAddsTheFormatsExtension) {
  struct Case {
    RegionRecordFormat format;
    const char* typed;
    const char* written;
  };
  const Case cases[] = {
      {RegionRecordFormat::Webp, "demo", "demo.webp"},
      {RegionRecordFormat::Gif, "demo.GIF", "demo.GIF"},
      {RegionRecordFormat::Mp4, "demo.gif", "demo.gif.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    host.options.format = c.format;
    host.state.last_export.reset();
    chosen = dir / c.typed;
    toasts.clear();
    save_region_recording(host, SaveMode::Dialog);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(toasts, (std::vector<std::string>{std::string("saved ") + c.written}));
    EXPECT_TRUE(fs::exists(dir / c.written));
  }
  EXPECT_FALSE(fs::exists(dir / "demo"));
}

TEST_F(RegionExportJob, ACancelledPanelWritesNothing) {
  save_region_recording(host, SaveMode::Dialog);
  ASSERT_TRUE(wait_for([this] { return panels == 1; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(host.hidden) << "the picker is back";
  EXPECT_FALSE(host.state.exporting);
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(host.shots), fs::directory_iterator()), 0);
}

TEST_F(RegionExportJob, QuickSaveGoesToTheLastFolderWhileItExists) {
  const fs::path last = dir / "last";
  fs::create_directories(last);
  host.state.last_dir = last.native();
  save_region_recording(host, SaveMode::Quick);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(std::distance(fs::directory_iterator(last), fs::directory_iterator()), 1);

  fs::remove_all(last);
  host.options.show_keys = true;  // a new encode, not a copy
  toasts.clear();
  save_region_recording(host, SaveMode::Quick);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(std::distance(fs::directory_iterator(host.shots), fs::directory_iterator()), 1)
      << "a deleted last folder falls back to the screenshot folder";
}

TEST_F(RegionExportJob, TheSameExportTwiceIsCopiedNotEncoded) {
  export_region_to(host, dir / "one.gif", false);
  ASSERT_TRUE(wait_idle());
  const std::string first = read(dir / "one.gif");
  ASSERT_FALSE(first.empty());
  toasts.clear();

  export_region_to(host, dir / "two.gif", false);
  EXPECT_FALSE(host.state.exporting) << "no job for a reusable file";
  EXPECT_EQ(toasts, (std::vector<std::string>{"saved two.gif"}));
  EXPECT_EQ(read(dir / "two.gif"), first);
  EXPECT_EQ(host.state.last_export->path, (dir / "one.gif").native()) << "the memo stays";

  toasts.clear();
  const auto before = fs::last_write_time(dir / "one.gif");
  export_region_to(host, dir / "one.gif", false);
  EXPECT_EQ(toasts, (std::vector<std::string>{"saved one.gif"}));
  EXPECT_EQ(fs::last_write_time(dir / "one.gif"), before) << "the same path copies nothing";
}

TEST_F(RegionExportJob, CancelKeepsEveryFileThatWasThere) {
  host.rec = recording(40, 640, 480);  // long enough that the cancel lands mid-export
  export_region_to(host, dir / "previous.gif", false);
  ASSERT_TRUE(wait_idle());
  const std::string previous = read(dir / "previous.gif");
  toasts.clear();

  std::ofstream(dir / "target.gif") << "an older file";
  host.options.show_keys = true;
  const size_t held = vexil_core::quit_barrier().holds();
  export_region_to(host, dir / "target.gif", false);
  ASSERT_TRUE(host.state.exporting);
  EXPECT_EQ(vexil_core::quit_barrier().holds(), held + 1) << "a quit waits for the export";
  EXPECT_EQ(host.state.export_open, false);
  cancel_region_export(host);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(toasts, (std::vector<std::string>{"Export cancelled"}));
  EXPECT_EQ(read(dir / "target.gif"), "an older file");
  EXPECT_EQ(read(dir / "previous.gif"), previous);
  EXPECT_FALSE(fs::exists(dir / ".target.gif.part"));
  EXPECT_EQ(host.state.last_export->path, (dir / "previous.gif").native());
  EXPECT_FALSE(host.state.export_job);
  // The worker lets go as it ends, just after handing its outcome over.
  EXPECT_TRUE(wait_for([&] { return vexil_core::quit_barrier().holds() == held; }));
}

TEST_F(RegionExportJob, PickerClosedMidExportStillToasts) {
  export_region_to(host, dir / "late.webp", false);
  ASSERT_TRUE(host.state.exporting);
  host.life.reset();
  ASSERT_TRUE(wait_for([this] { return !toasts.empty(); }));
  EXPECT_EQ(toasts, (std::vector<std::string>{"saved late.webp"}));
  EXPECT_TRUE(fs::exists(dir / "late.webp"));
}

// The saved notice takes the picker's look, on each way a file is saved: encoded, copied from an
// earlier export, and encoded while the picker closed (the look it had when the job began).
TEST_F(RegionExportJob, TheSavedNoticeTakesThePickersLook) {
  host.dark = false;
  export_region_to(host, dir / "light.gif", false);
  ASSERT_TRUE(wait_idle());
  export_region_to(host, dir / "copy.gif", false);
  EXPECT_EQ(looks, (std::vector<bool>{false, false}));

  looks.clear();
  toasts.clear();
  host.dark = true;
  host.options.show_keys = true;  // a new export, not a copy
  export_region_to(host, dir / "closed.webp", false);
  ASSERT_TRUE(host.state.exporting);
  host.life.reset();
  ASSERT_TRUE(wait_for([this] { return !toasts.empty(); }));
  EXPECT_EQ(toasts, (std::vector<std::string>{"saved closed.webp"}));
  EXPECT_EQ(looks, (std::vector<bool>{true}));
}

TEST_F(RegionExportJob, GifCopyLandsInAPrivateFolder) {
  vexil_core::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").native());
  fs::create_directories(dir / "run");
  host.options.format = RegionRecordFormat::Mp4;  // a copy is always a GIF
  copy_region_gif(host);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(toasts, (std::vector<std::string>{"GIF copied"}));
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].parent_path(), dir / "run" / "glimmet" / "gif");
  EXPECT_EQ(copied[0].extension(), ".gif");
  EXPECT_EQ(read(copied[0]).substr(0, 6), "GIF89a");
  struct stat st;
  ASSERT_EQ(::stat(copied[0].parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(host.state.last_dir) << "a copy does not move the save folder";
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
