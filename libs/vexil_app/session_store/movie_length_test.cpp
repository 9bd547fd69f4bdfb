#include "vexil_app/session_store/movie_length.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "native/video_writer_testing.h"
#include "vexil_app/library.h"
#include "vexil_app/session_store/events_db.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::session_store {
namespace {

namespace fs = std::filesystem;
using vexil_core::testing::TempDir;

// A movie of the program's own writer: `frames` small frames at 60 a second from time 0.
void write_movie(const fs::path& path, int frames) {
  char err[256] = {};
  VexilVtEncoderImpl* enc = vexil_vt_encoder_open(path.c_str(), 60, err, sizeof err);
  ASSERT_NE(enc, nullptr) << err;
  const std::unique_ptr<VexilVtEncoderImpl, void (*)(VexilVtEncoderImpl*)> owned(
      enc, vexil_vt_encoder_free);
  vexil_vt_encoder_set_drop_when_busy(enc, 0);
  std::vector<uint8_t> bgra(64 * 48 * 4);
  for (int i = 0; i < frames; ++i) {
    std::fill(bgra.begin(), bgra.end(), static_cast<uint8_t>(i * 3));
    ASSERT_EQ(vexil_vt_encoder_append_bgra(enc, bgra.data(), 64, 48, 0,
                                           int64_t{i} * 1'000'000'000 / 60, err, sizeof err),
              1)
        << err;
  }
  ASSERT_EQ(vexil_vt_encoder_finish(enc, err, sizeof err), 1) << err;
}

std::vector<uint8_t> bytes_of(const fs::path& path) {
  auto text = vexil_core::fs::read_file(path);
  EXPECT_TRUE(text.ok());
  const std::string s = text.ok() ? text.value() : std::string();
  return {s.begin(), s.end()};
}

TEST(MovieLength, AWholeMoviePlaysItsFramesAndACutOneUpToItsLastWholeFragment) {
  TempDir tmp("movie-length");
  write_movie(tmp / "screen.mov", 420);  // 7 s
  const auto whole = bytes_of(tmp / "screen.mov");
  const auto played = movie_duration_ms_of_file(tmp / "screen.mov");
  ASSERT_TRUE(played);
  EXPECT_NEAR(double(*played), 7000.0, 17.0);

  // Cut short as by a crash: never longer than the whole, never shrinking as more is kept, and
  // at least one cut ends between the start and the end.
  uint64_t last = 0;
  bool between = false;
  for (int tenth = 1; tenth <= 10; ++tenth) {
    const std::span<const uint8_t> kept(whole.data(), whole.size() * tenth / 10);
    const uint64_t d = movie_duration_ms(kept).value_or(0);
    EXPECT_LE(d, *played) << tenth;
    EXPECT_GE(d, last) << tenth;
    if (d > 0 && d < *played) between = true;
    last = d;
  }
  EXPECT_TRUE(between);
  EXPECT_EQ(last, *played);
}

// A take ended by a full disk: its movie stops inside a fragment. Cut to its last whole
// fragment, it plays as long as before and ends on a whole box; a whole movie is left alone.
TEST(MovieLength, AMovieCutShortEndsOnItsLastWholeFragment) {
  TempDir tmp("movie-cut");
  write_movie(tmp / "whole.mov", 420);
  const auto whole = bytes_of(tmp / "whole.mov");
  ASSERT_TRUE(cut_movie_to_whole_fragments(tmp / "whole.mov"));
  EXPECT_EQ(bytes_of(tmp / "whole.mov"), whole);

  int shortened = 0;
  for (int tenth = 1; tenth < 10; ++tenth) {
    SCOPED_TRACE(tenth);
    const std::span<const uint8_t> kept(whole.data(), whole.size() * tenth / 10);
    const fs::path cut = tmp / ("cut" + std::to_string(tenth) + ".mov");
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(cut, kept).ok());
    ASSERT_TRUE(cut_movie_to_whole_fragments(cut));
    const auto after = bytes_of(cut);
    ASSERT_LE(after.size(), kept.size());
    EXPECT_EQ(after, std::vector<uint8_t>(whole.begin(), whole.begin() + long(after.size())));
    shortened += after.size() < kept.size() ? 1 : 0;
    // Nothing whole is lost, nothing broken is left.
    EXPECT_EQ(movie_duration_ms(after), movie_duration_ms(kept));
    EXPECT_EQ(whole_movie_bytes(after.size(),
                                [&](uint64_t at, std::span<uint8_t> out) {
                                  std::copy_n(after.begin() + long(at), out.size(), out.begin());
                                  return true;
                                }),
              after.size());
  }
  EXPECT_GE(shortened, 5) << "most cuts fall inside a fragment";
}

TEST(MovieLength, WhatIsNoMovieHasNoLength) {
  TempDir tmp("movie-length");
  const std::vector<std::string> cases = {
      "",
      std::string("\0\0\0\x0c"
                  "ftypqt  ",
                  12),
      std::string("\0\0\0\x08moov", 8),  // no track
      std::string("\xff\xff\xff\xff"
                  "moov",
                  8),  // a box past the end
      std::string("\0\0\0\x01"
                  "moov\0\0\0\0\0\0\0\x04",
                  16),  // a length shorter than its head
      std::string(100, '\0'),
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> b(c.begin(), c.end());
    EXPECT_EQ(movie_duration_ms(b), std::nullopt) << ::testing::PrintToString(c);
  }
  EXPECT_EQ(movie_duration_ms_of_file(tmp / "missing.mov"), std::nullopt);
  EXPECT_EQ(movie_duration_ms_of_file(tmp.path()), std::nullopt);  // a folder
}

// A bundle cut short by a crash: its database lists minutes of frames and events the movie never
// got; the length shown is what the movie plays.
TEST(MovieLength, ABundleLastsWhatItsMovieHolds) {
  TempDir tmp("movie-length");
  const fs::path b = tmp / "Cut.quorrel";
  fs::create_directory(b);
  write_movie(b / "screen.mov", 120);  // 2 s
  {
    auto w = EventWriter::create(b);
    ASSERT_TRUE(w.ok());
    (void)w.value().set_track_meta("screen", 60, std::nullopt, std::nullopt);
    (void)w.value().append_video_sample(TrackKind::Screen, 11'699, 194'983'333'333ull);
    (void)w.value().append(vexil_capture::Click{195'000, 1, 2, vexil_capture::MouseButton::Left});
    ASSERT_TRUE(w.value().flush().ok());
  }
  const auto d = library::peek_event_duration_ms(b);
  ASSERT_TRUE(d);
  EXPECT_NEAR(double(*d), 2000.0, 17.0);
}

}  // namespace
}  // namespace vexil_app::session_store
