#include "vexil_app/session_store/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_app::session_store {
namespace {

namespace stdfs = std::filesystem;
using vexil_core::testing::TempDir;

std::string golden(const std::string& name) {
  auto text =
      vexil_core::fs::read_file(vexil_core::testing::testdata_dir() / "session_store" / name);
  EXPECT_TRUE(text.ok()) << name;
  return text.ok() ? *text : std::string();
}

SessionManifest empty_manifest() {
  SessionManifest m;
  m.canvas = {1920, 1080};
  m.capture_rect = {0, 0, 1920, 1080};
  return m;
}

SessionManifest four_tracks() {
  SessionManifest m;
  m.canvas = {3024, 1964};
  m.capture_rect = {0, 0, 1512, 982};
  m.tracks = {{TrackKind::Screen, "screen.mov"},
              {TrackKind::Camera, "camera.mov"},
              {TrackKind::MicAudio, "audio_mic.wav"},
              {TrackKind::SystemAudio, "audio_sys.wav"}};
  m.pauses = {{1200, 3400}};
  m.source = SessionSource::IosDevice;
  return m;
}

unsigned mode_of(const stdfs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(SessionManifest, MatchesTheGoldenFilesByteForByte) {
  struct Case {
    const char* file;
    SessionManifest manifest;
  };
  for (const Case& c : {Case{"empty_manifest.json", empty_manifest()},
                        Case{"four_tracks_manifest.json", four_tracks()}}) {
    auto text = manifest_json(c.manifest);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, golden(c.file)) << c.file;
    auto back = manifest_from_json(*text);
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, c.manifest) << c.file;
  }
}

TEST(SessionManifest, IsWrittenPrivateWithoutLeavingTheTemporaryFile) {
  TempDir dir("manifest");
  // A temporary file left by an earlier attempt, readable by others.
  std::ofstream(dir / kManifestTempName) << "stale";
  ::chmod((dir / kManifestTempName).c_str(), 0644);
  ASSERT_TRUE(write_manifest(dir.path(), four_tracks()).ok());
  EXPECT_FALSE(stdfs::exists(dir / kManifestTempName));
  EXPECT_EQ(mode_of(dir / kManifestName), 0600u);
  auto text = vexil_core::fs::read_file(dir / kManifestName);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, golden("four_tracks_manifest.json"));

  // A second manifest replaces the first whole.
  ASSERT_TRUE(write_manifest(dir.path(), empty_manifest()).ok());
  EXPECT_EQ(*vexil_core::fs::read_file(dir / kManifestName), golden("empty_manifest.json"));
}

TEST(SessionManifest, AFailedWriteLeavesTheEarlierManifest) {
  TempDir dir("manifest");
  ASSERT_TRUE(write_manifest(dir.path(), empty_manifest()).ok());
  stdfs::create_directory(dir / kManifestTempName);  // the temporary file cannot be created
  auto r = write_manifest(dir.path(), four_tracks());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), SessionError::Kind::Io);
  EXPECT_TRUE(r.error().message().starts_with("I/O error: "));
  EXPECT_EQ(*vexil_core::fs::read_file(dir / kManifestName), golden("empty_manifest.json"));

  auto missing = write_manifest(dir / "gone", empty_manifest());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), SessionError::Kind::Io);
}

TEST(ResolveTrackPath, ListedFileThenStandardNames) {
  TempDir dir("tracks");
  TempDir outside("tracks");
  for (const char* f : {"screen.mov", "screen.mkv", "custom_cam.mov", "audio_sys.wav", "sys.wav"})
    std::ofstream(dir / f) << "x";
  std::ofstream(outside / "x") << "x";
  const std::string escape = "../" + outside.path().filename().string() + "/x";

  struct Case {
    const char* name;
    std::vector<TrackEntry> tracks;
    TrackKind kind;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"listed and present",
       {{TrackKind::Camera, "custom_cam.mov"}},
       TrackKind::Camera,
       "custom_cam.mov"},
      {"listed but missing", {{TrackKind::Screen, "screen.mp4"}}, TrackKind::Screen, "screen.mov"},
      {"no entry", {}, TrackKind::Screen, "screen.mov"},
      {"only the first entry",
       {{TrackKind::Camera, "gone.mov"}, {TrackKind::Camera, "custom_cam.mov"}},
       TrackKind::Camera,
       std::nullopt},
      {"system audio has one name",
       {{TrackKind::SystemAudio, "missing.wav"}},
       TrackKind::SystemAudio,
       "audio_sys.wav"},
      {"nothing present", {}, TrackKind::MicAudio, std::nullopt},
      {"parent folder", {{TrackKind::Screen, "../x"}}, TrackKind::Screen, "screen.mov"},
      {"into another folder", {{TrackKind::Screen, escape}}, TrackKind::Screen, "screen.mov"},
      {"absolute",
       {{TrackKind::Screen, (outside / "x").string()}},
       TrackKind::Screen,
       "screen.mov"},
      {"backslash", {{TrackKind::Screen, "..\\x"}}, TrackKind::Screen, "screen.mov"},
      {"dot", {{TrackKind::Screen, "."}}, TrackKind::Screen, "screen.mov"},
      {"nul",
       {{TrackKind::Screen, std::string("screen.mkv\0.mov", 15)}},
       TrackKind::Screen,
       "screen.mov"},
  };
  for (const Case& c : cases) {
    auto found = resolve_track_path(dir.path(), c.tracks, c.kind);
    if (c.expected)
      EXPECT_EQ(found, dir / *c.expected) << c.name;
    else
      EXPECT_FALSE(found) << c.name << ": " << found->string();
  }

  // With no entry and only the Matroska file, that file.
  stdfs::remove(dir / "screen.mov");
  EXPECT_EQ(resolve_track_path(dir.path(), {}, TrackKind::Screen), dir / "screen.mkv");
}

}  // namespace
}  // namespace vexil_app::session_store
