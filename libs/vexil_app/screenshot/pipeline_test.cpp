// The screenshot pipeline over a fake display (2 pixels a point where it matters), a fake
// command runner for the desktop stage and a temporary screenshot folder.
#include "vexil_app/screenshot/pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/fake_provider.h"
#include "vexil_core/testing/fake_command_runner.h"

namespace vexil_app::screenshot {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::TempDir;
using settings::testing::write_text;
using vexil_capture::CaptureTarget;
using vexil_capture::testing::FakeContentProvider;
using vexil_core::testing::FakeCommandRunner;

class Pipeline : public ::testing::Test {
 protected:
  Pipeline() {
    // One display of 100 × 80 points at 2 pixels a point.
    provider_.content.displays = {{{0, 0, 100, 80}, 200, 160}};
    settings_.screenshot.save_dir = shots_.string();
  }

  std::vector<ShotEntry> history() {
    return ScreenshotLibrary::read(shots_, 30, std::nullopt).entries();
  }
  static std::vector<uint8_t> pixels(uint32_t w, uint32_t h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 % 251);
    return p;
  }

  TempDir temp_;
  const stdfs::path shots_ = temp_.path() / "Pictures" / "Glimmet";
  settings::Settings settings_;
  FakeContentProvider provider_;
  vexil_capture::ShareableContentCache cache_{provider_};
  FakeCommandRunner runner_;
  recording_stage::DesktopStage stage_{runner_, temp_.path() / "config" / "recording-stage.json"};
  PipelineServices services_{{provider_, cache_}, stage_, std::chrono::milliseconds(0)};
};

TEST_F(Pipeline, CaptureSavesTheStillAndRecordsIt) {
  auto shot =
      ScreenshotPipeline::capture(CaptureTarget::Area{10, 20, 30, 25}, settings_, services_);
  ASSERT_TRUE(shot.ok()) << shot.error().message();
  EXPECT_EQ(shot->still.width, 60u);
  EXPECT_EQ(shot->still.height, 50u);
  EXPECT_FALSE(shot->cursor.has_value());
  ASSERT_TRUE(shot->saved_path.has_value());
  EXPECT_EQ(shot->saved_path->parent_path(), shots_);
  const std::string name = shot->saved_path->filename();
  EXPECT_EQ(name.rfind("Glimmet-", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("Glimmet-2026-12-13-18-03-12.png").size()) << name;

  auto file = testing::decode_png(testing::read_file(*shot->saved_path));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->width, 60u);
  EXPECT_EQ(file->bgra, shot->still.pixels);

  const auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, *shot->saved_path);
  EXPECT_EQ(entries[0].mode, ShotCaptureMode::Area);
  EXPECT_EQ(entries[0].capture_rect, (CaptureRect{10, 20, 30, 25}));
  EXPECT_EQ(entries[0].width, 60u);
  EXPECT_FALSE(entries[0].baked);
  EXPECT_LE(entries[0].created_unix, unix_now());
  EXPECT_GE(entries[0].created_unix + 60, unix_now());
  // Without clean_desktop nothing was staged or restored.
  stage_.wait_idle();
  EXPECT_TRUE(runner_.calls().empty());
}

TEST_F(Pipeline, RetinaOneXHalvesTheFileTheEntryAndTheStill) {
  settings_.screenshot.retina_1x = true;
  auto shot =
      ScreenshotPipeline::capture(CaptureTarget::Area{10, 20, 30, 25}, settings_, services_);
  ASSERT_TRUE(shot.ok()) << shot.error().message();
  EXPECT_EQ(shot->still.width, 30u);
  EXPECT_EQ(shot->still.height, 25u);
  EXPECT_EQ(shot->still.rect, (vexil_capture::Rect{10, 20, 30, 25}));
  auto file = testing::decode_png(testing::read_file(*shot->saved_path));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->width, 30u);
  EXPECT_EQ(file->height, 25u);
  EXPECT_EQ(file->bgra, shot->still.pixels);
  const auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].width, 30u);
  EXPECT_EQ(entries[0].height, 25u);

  // Without a rectangle save_to keeps the full size.
  const auto raw = pixels(60, 50);
  auto full = ScreenshotPipeline::save_to(raw, 60, 50, ShotCaptureMode::Scrolling, std::nullopt,
                                          settings_, shots_ / "long.png");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(testing::decode_png(testing::read_file(*full))->width, 60u);
}

TEST_F(Pipeline, RetinaOneXWithoutSavingScalesTheStillOnly) {
  settings_.screenshot.retina_1x = true;
  settings_.screenshot.auto_save_to_file = false;
  settings_.screenshot.include_cursor = true;
  provider_.pointer = vexil_capture::Point{12.5, 70};
  auto shot = ScreenshotPipeline::capture(CaptureTarget::Display{0}, settings_, services_);
  ASSERT_TRUE(shot.ok()) << shot.error().message();
  EXPECT_EQ(shot->still.width, 100u);
  EXPECT_FALSE(shot->saved_path.has_value());
  EXPECT_EQ(shot->cursor, (std::pair{12.5, 70.0}));
  EXPECT_FALSE(stdfs::exists(shots_));
}

TEST_F(Pipeline, IncludeCursorDrawsThePointerIntoTheSavedShot) {
  vexil_capture::CursorImage arrow;
  arrow.width = arrow.height = 3;
  arrow.hot_x = arrow.hot_y = 1;
  arrow.at = {20, 30};
  arrow.pixels.assign(3 * 3 * 4, 0);
  for (size_t i = 0; i < arrow.pixels.size(); i += 4) arrow.pixels[i + 3] = 255;  // black
  provider_.cursor = arrow;
  for (const bool include : {false, true}) {
    SCOPED_TRACE(include);
    settings_.screenshot.include_cursor = include;
    auto shot = ScreenshotPipeline::capture(CaptureTarget::Display{0}, settings_, services_);
    ASSERT_TRUE(shot.ok()) << shot.error().message();
    auto file = testing::decode_png(testing::read_file(*shot->saved_path));
    ASSERT_TRUE(file.has_value());
    // Two pixels a point: the 3 × 3 image covers pixels 38..43 across and 58..63 down.
    const auto pixel = [&](uint32_t x, uint32_t y) {
      const uint8_t* p = &file->bgra[(size_t{y} * file->width + x) * 4];
      return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    const std::array<uint8_t, 3> black{0, 0, 0};
    for (auto [x, y] : {std::pair{38u, 58u}, {40u, 60u}, {43u, 63u}})
      EXPECT_EQ(pixel(x, y) == black, include) << x << "," << y;
    EXPECT_NE(pixel(44, 60), black);
    EXPECT_EQ(shot->cursor.has_value(), include);
  }
}

TEST_F(Pipeline, CleanDesktopHidesTheIconsForTheShotAndPutsThemBack) {
  settings_.screenshot.clean_desktop = true;
  settings_.recording.hide_desktop_icons = false;
  runner_.set_answer(FakeCommandRunner::answering("1"));
  auto shot = ScreenshotPipeline::capture(CaptureTarget::Area{0, 0, 10, 10}, settings_, services_);
  ASSERT_TRUE(shot.ok());
  stage_.wait_idle();
  const auto calls = runner_.calls();
  ASSERT_EQ(calls.size(), 5u) << calls.size();
  EXPECT_EQ(calls[2],
            (FakeCommandRunner::Call{
                "defaults", {"write", "com.apple.finder", "CreateDesktop", "-bool", "false"}}));
  // Restored after the capture: the icons were visible before.
  EXPECT_EQ(calls[4].args, (std::vector<std::string>{"read", "com.apple.finder", "CreateDesktop"}));
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stdfs::exists(stage_.state_file()));
}

TEST_F(Pipeline, FailedCaptureStillRestoresTheDesktop) {
  settings_.screenshot.clean_desktop = true;
  runner_.set_answer(FakeCommandRunner::answering("1"));
  auto shot = ScreenshotPipeline::capture(CaptureTarget::IosDevice{"phone"}, settings_, services_);
  ASSERT_FALSE(shot.ok());
  EXPECT_EQ(shot.error().kind(), ScreenshotError::Kind::Capture);
  EXPECT_EQ(shot.error().capture_error()->kind(),
            vexil_capture::CaptureError::Kind::TargetUnavailable);
  stage_.wait_idle();
  EXPECT_FALSE(stage_.applied());
  EXPECT_FALSE(stdfs::exists(stage_.state_file()));
  EXPECT_FALSE(stdfs::exists(shots_));
}

TEST_F(Pipeline, ARecordingsStageIsLeftAlone) {
  settings_.screenshot.clean_desktop = true;
  settings::StageOptions recording;
  recording.hide_dock = true;
  ASSERT_TRUE(stage_.apply_stage(recording));
  runner_.clear();
  ASSERT_TRUE(
      ScreenshotPipeline::capture(CaptureTarget::Area{0, 0, 10, 10}, settings_, services_).ok());
  stage_.wait_idle();
  EXPECT_TRUE(runner_.calls().empty());
  EXPECT_TRUE(stage_.applied());
}

TEST_F(Pipeline, AFailedSaveReturnsNoStill) {
  write_text(temp_.path() / "Pictures", "a file where the folder should be");
  auto shot = ScreenshotPipeline::capture(CaptureTarget::Area{0, 0, 10, 10}, settings_, services_);
  ASSERT_FALSE(shot.ok());
  EXPECT_EQ(shot.error().kind(), ScreenshotError::Kind::Io);
}

TEST_F(Pipeline, NamesMoveOnAndNothingIsOverwritten) {
  stdfs::create_directories(shots_);
  write_text(shots_ / "Glimmet-2026-12-13-18-03-12.png", "first");
  write_text(shots_ / "Glimmet-2026-12-13-18-03-12-2.png", "second");
  const auto raw = pixels(4, 4);
  auto third = ScreenshotPipeline::save_to(raw, 4, 4, ShotCaptureMode::Area, std::nullopt,
                                           settings_, shots_ / "Glimmet-2026-12-13-18-03-12.png");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->filename(), "Glimmet-2026-12-13-18-03-12-3.png");
  EXPECT_EQ(settings::testing::read_text(shots_ / "Glimmet-2026-12-13-18-03-12.png"), "first");

  // next_shot_path moves on the same way within one second.
  const stdfs::path first = next_shot_path(shots_);
  const std::string stem = first.stem();
  write_text(first, "x");
  write_text(shots_ / (stem + "-2.png"), "x");
  const stdfs::path next = next_shot_path(shots_);
  if (next.stem().native().rfind(stem, 0) == 0) {  // unless the second changed in between
    EXPECT_EQ(next.filename(), stem + "-3.png");
  }
  EXPECT_EQ(next_pin_drag_path(shots_).filename().native().rfind("vexil-", 0), 0u);

  // Shots saved at the same moment from several threads all land, each in a file of its own.
  std::vector<std::thread> threads;
  std::vector<stdfs::path> saved(8);
  for (size_t i = 0; i < saved.size(); ++i) {
    threads.emplace_back([&, i] {
      auto p = ScreenshotPipeline::save(raw, 4, 4, ShotCaptureMode::Area, std::nullopt, settings_);
      if (p.ok()) saved[i] = *p;
    });
  }
  for (auto& t : threads) t.join();
  std::set<stdfs::path> distinct(saved.begin(), saved.end());
  EXPECT_EQ(distinct.size(), saved.size());
  EXPECT_EQ(history().size(), saved.size() + 1);
}

TEST_F(Pipeline, SaveToAnotherFolderIsRecordedInTheScreenshotFolder) {
  const auto raw = pixels(6, 4);
  const stdfs::path elsewhere = temp_.path() / "exports" / "deep";
  auto p = ScreenshotPipeline::save_to(raw, 6, 4, ShotCaptureMode::Window, CaptureRect{1, 2, 6, 4},
                                       settings_, elsewhere / "annotated.jpg");
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_EQ(*p, elsewhere / "annotated.png");
  EXPECT_TRUE(testing::decode_png(testing::read_file(*p)).has_value());
  const auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, *p);
  EXPECT_EQ(entries[0].mode, ShotCaptureMode::Window);
}

TEST_F(Pipeline, RetentionOfZeroDaysCountsAsOne) {
  stdfs::create_directories(shots_);
  const stdfs::path a = shots_ / "a.png";
  const stdfs::path b = shots_ / "b.png";
  write_text(a, "x");
  write_text(b, "x");
  const uint64_t now = unix_now();
  write_text(
      shots_ / ScreenshotLibrary::kFileName,
      *ScreenshotLibrary::serialize(
          {ShotEntry{a, now - 86400 + 60, 1, 1, ShotCaptureMode::Area, std::nullopt, false},
           ShotEntry{b, now - 86400 - 60, 1, 1, ShotCaptureMode::Area, std::nullopt, false}}));
  settings_.screenshot.history_retention_days = 0;
  auto p = ScreenshotPipeline::record_saved(shots_ / "c.png", 1, 1, ShotCaptureMode::Area,
                                            std::nullopt, settings_);
  ASSERT_TRUE(p.ok());
  const auto entries = history();
  ASSERT_EQ(entries.size(), 2u);  // c.png (not checked for presence when recorded) and a.png
  EXPECT_EQ(entries[0].path, shots_ / "c.png");
  EXPECT_EQ(entries[1].path, a);
}

TEST_F(Pipeline, TextAndQrLayoutsComeWithTheirStill) {
  auto text = ScreenshotPipeline::capture_text_layout(CaptureTarget::Area{0, 0, 50, 40}, settings_,
                                                      {provider_, cache_});
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(text->first.width, 100u);
  auto none = ScreenshotPipeline::capture_qr_layout(CaptureTarget::IosDevice{"x"}, settings_,
                                                    {provider_, cache_});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind(), ScreenshotError::Kind::Capture);
}

TEST(PipelineNaming, ModesOptionsAndExtensions) {
  EXPECT_EQ(mode_of(CaptureTarget::Display{1}), ShotCaptureMode::Display);
  EXPECT_EQ(mode_of(CaptureTarget::Window{7}), ShotCaptureMode::Window);
  EXPECT_EQ(mode_of(CaptureTarget::Area{}), ShotCaptureMode::Area);
  EXPECT_EQ(mode_of(CaptureTarget::IosDevice{"x"}), ShotCaptureMode::Display);

  settings::Settings s;
  s.recording.include_menu_bar = false;
  s.screenshot.include_vexil = true;
  auto o = capture_options(s);
  EXPECT_FALSE(o.include_menu_bar);
  EXPECT_FALSE(o.exclude_own_windows);
  EXPECT_TRUE(o.window_only);

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"shot.PNG", "shot.PNG"},
      {"shot.jpg", "shot.png"},
      {"shot", "shot.png"},
      {"/a/b.c/shot", "/a/b.c/shot.png"},
      {".hidden", ".hidden.png"},
      {"a.", "a.png"},
      {"x.tar.Png", "x.tar.Png"},
      {"dir/", "dir.png"},
      {"/", "/"},
      {"a/..", "a/.."},
      {"b.webp", "b.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_png_extension(c.in).native(), c.out) << c.in;
}

TEST(PipelineNaming, TimeStamps) {
  EXPECT_EQ(utc_timestamp(0), "1970-01-01-00-00-00");
  EXPECT_EQ(utc_timestamp(951782400), "2000-02-29-00-00-00");
  EXPECT_EQ(utc_timestamp(1765648992), "2025-12-13-18-03-12");
  EXPECT_EQ(utc_timestamp(253402300800), "10000-01-01-00-00-00");

  const std::string local = local_timestamp();
  ASSERT_EQ(local.size(), 19u) << local;
  for (size_t i = 0; i < local.size(); ++i) {
    if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
      EXPECT_EQ(local[i], '-') << local;
    } else {
      EXPECT_TRUE(local[i] >= '0' && local[i] <= '9') << local;
    }
  }
  EXPECT_GT(unix_now(), 1'700'000'000u);
}

}  // namespace
}  // namespace vexil_app::screenshot
