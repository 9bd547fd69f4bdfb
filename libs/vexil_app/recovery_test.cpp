#include "vexil_app/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "vexil_app/library.h"
#include "vexil_app/session_store/session.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::recovery {
namespace {

namespace fs = std::filesystem;
using session_store::TrackKind;
using vexil_core::testing::TempDir;

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void set_mtime(const fs::path& p, int64_t secs) {
  struct timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

std::vector<uint8_t> box(const char* type, std::vector<uint8_t> content) {
  std::vector<uint8_t> b(8);
  put_be32(b, 0, static_cast<uint32_t>(8 + content.size()));
  std::copy(type, type + 4, b.begin() + 4);
  for (uint8_t c : content) b.push_back(c);
  return b;
}

// A track header of version 0 or 1 with the given pixel size.
std::vector<uint8_t> tkhd(uint8_t version, uint32_t w, uint32_t h) {
  const size_t at = version == 1 ? 96 : 84;
  std::vector<uint8_t> b(at + 8, 0);
  put_be32(b, 0, static_cast<uint32_t>(b.size()));
  std::copy_n("tkhd", 4, b.begin() + 4);
  b[8] = version;
  put_be32(b, at, w << 16);
  put_be32(b, at + 4, h << 16);
  return b;
}

std::vector<uint8_t> movie(std::vector<std::vector<uint8_t>> headers) {
  std::vector<uint8_t> moov_content;
  for (auto& h : headers) {
    auto trak = box("trak", h);
    for (uint8_t c : trak) moov_content.push_back(c);
  }
  auto out = box("ftyp", {'q', 't', ' ', ' '});
  auto moov = box("moov", moov_content);
  for (uint8_t c : moov) out.push_back(c);
  return out;
}

TEST(TrackSize, FirstVideoHeaderBothVersions) {
  using P = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(probe_track_size(movie({tkhd(0, 3024, 1964)})), (P{3024, 1964}));
  EXPECT_EQ(probe_track_size(movie({tkhd(1, 3024, 1964)})), (P{3024, 1964}));
  // The audio track's zero size is passed over.
  EXPECT_EQ(probe_track_size(movie({tkhd(0, 0, 0), tkhd(0, 1280, 720)})), (P{1280, 720}));
  EXPECT_EQ(probe_track_size(movie({tkhd(0, 0, 0)})), std::nullopt);
}

TEST(TrackSize, HostileBoxesEndTheWalk) {
  // A box claiming 2^63 bytes with a 64-bit size.
  std::vector<uint8_t> huge(16, 0);
  put_be32(huge, 0, 1);
  std::copy_n("moov", 4, huge.begin() + 4);
  huge[8] = 0x80;
  EXPECT_EQ(probe_track_size(huge), std::nullopt);
  // 100 nested containers, the header at the bottom: past depth 8 nothing is read.
  std::vector<uint8_t> nested = tkhd(0, 640, 480);
  for (int i = 0; i < 100; ++i) nested = box("trak", nested);
  EXPECT_EQ(probe_track_size(nested), std::nullopt);
  // A box smaller than its header.
  std::vector<uint8_t> tiny = box("moov", {});
  put_be32(tiny, 0, 4);
  EXPECT_EQ(probe_track_size(tiny), std::nullopt);
}

TEST(WavHeader, SizesFromTheFileLength) {
  TempDir tmp("recovery");
  const fs::path wav = tmp / "audio_sys.wav";
  std::string bytes(1'000'044, '\0');
  bytes.replace(0, 4, "RIFF");
  write(wav, bytes);
  ASSERT_TRUE(repair_wav_header(wav).ok());
  const std::string fixed = vexil_core::fs::read_file(wav).value();
  auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(fixed[at + i]);
    return v;
  };
  EXPECT_EQ(le32(4), 1'000'036u);
  EXPECT_EQ(le32(40), 1'000'000u);

  // Past 4 GiB the sizes no longer fit: both read as the largest 32-bit value (a sparse file).
  const fs::path big = tmp / "big.wav";
  write(big, "RIFF" + std::string(40, '\0'));
  fs::resize_file(big, (uint64_t{1} << 32) + 100);
  ASSERT_TRUE(repair_wav_header(big).ok());
  {
    std::ifstream in(big, std::ios::binary);
    char head[44];
    in.read(head, 44);
    for (size_t at : {size_t{4}, size_t{40}})
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint8_t>(head[at + i]), 0xFF) << at;
  }
  fs::remove(big);

  write(tmp / "short.wav", "RIFF" + std::string(36, '\0'));
  write(tmp / "other.wav", std::string(100, 'x'));
  ASSERT_TRUE(repair_wav_header(tmp / "short.wav").ok());
  ASSERT_TRUE(repair_wav_header(tmp / "other.wav").ok());
  EXPECT_EQ(vexil_core::fs::read_file(tmp / "short.wav").value(), "RIFF" + std::string(36, '\0'));
  EXPECT_EQ(vexil_core::fs::read_file(tmp / "other.wav").value(), std::string(100, 'x'));
}

TEST(Scan, MarkerOrSizeDecidesAndNewestFirst) {
  TempDir tmp("recovery");
  const fs::path root = tmp.path();
  auto bundle = [&](const std::string& name, size_t bytes, bool marker, int64_t mtime) {
    const fs::path b = root / name;
    fs::create_directory(b);
    write(b / "screen.mov", std::string(bytes, 's'));
    if (marker) {
      ASSERT_TRUE(write_recording_lock(b).ok());
    }
    set_mtime(b, mtime);
  };
  bundle("small.quorrel", 10 * 1024, false, 100);
  bundle("marked.quorrel", 10 * 1024, true, 200);
  bundle("big.quorrel", 100 * 1024, false, 300);
  // The room a take keeps aside is no part of what it recorded: not counted, not enough alone.
  bundle("reserved.quorrel", 10 * 1024, false, 50);
  write(root / "reserved.quorrel" / kReserveName, std::string(8u << 20, '\0'));
  write(root / "big.quorrel" / kReserveName, std::string(8u << 20, '\0'));
  bundle("Done.quorrel", 10, true, 400);
  write(root / "Done.quorrel" / "session.json", "{}");
  fs::create_directory(root / "micOnly.quorrel");
  write(root / "micOnly.quorrel" / "audio_mic.wav", std::string(100 * 1024, 'a'));
  ASSERT_TRUE(write_recording_lock(root / "micOnly.quorrel").ok());

  // A link named like a bundle is not a bundle of this folder.
  fs::create_directory_symlink(root / "big.quorrel", root / "Link.quorrel");
  auto found = find_incomplete_recordings_in(root);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "big.quorrel");
  EXPECT_EQ(found[0].size_bytes, 100u * 1024);
  EXPECT_EQ(found[1].name, "marked.quorrel");
  EXPECT_FALSE(fs::exists(root / "Done.quorrel" / ".recording"));  // stale marker cleared

  struct stat st {};
  ASSERT_EQ(::stat((root / "marked.quorrel" / ".recording").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(vexil_core::fs::read_file(root / "marked.quorrel" / ".recording")
                .value()
                .rfind("vexil-recording\nstarted=", 0),
            0u);

  // The bundle being recorded is never offered.
  library::set_running_bundle(root / "big.quorrel");
  found = find_incomplete_recordings_in(root);
  library::set_running_bundle(std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "marked.quorrel");
}

TEST(Restore, ManifestFromTheTracksPresent) {
  TempDir tmp("recovery");
  const fs::path b = tmp / "r.quorrel";
  fs::create_directory(b);
  const auto mov = movie({tkhd(0, 3024, 1964)});
  write(b / "screen.mov", std::string(mov.begin(), mov.end()));
  std::string wav(1000, '\0');
  wav.replace(0, 4, "RIFF");
  write(b / "audio_sys.wav", wav);
  ASSERT_TRUE(write_recording_lock(b).ok());
  write(b / kReserveName, std::string(4096, '\0'));  // the room the take kept aside
  ASSERT_EQ(recover_recording(b).value(), b);
  EXPECT_FALSE(fs::exists(b / kReserveName));
  const auto manifest =
      session_store::manifest_from_json(vexil_core::fs::read_file(b / "session.json").value());
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest.value().canvas, (session_store::CanvasSize{3024, 1964}));
  EXPECT_EQ(manifest.value().capture_rect, (session_store::CaptureRect{0.0, 0.0, 3024.0, 1964.0}));
  ASSERT_EQ(manifest.value().tracks.size(), 2u);
  EXPECT_EQ(manifest.value().tracks[0],
            (session_store::TrackEntry{TrackKind::Screen, "screen.mov"}));
  EXPECT_EQ(manifest.value().tracks[1].kind, TrackKind::SystemAudio);
  EXPECT_TRUE(manifest.value().pauses.empty());
  EXPECT_FALSE(fs::exists(b / ".recording"));
  EXPECT_FALSE(fs::exists(b / ".session.json.tmp"));

  // Only a microphone track: the default canvas.
  const fs::path mic = tmp / "m.quorrel";
  fs::create_directory(mic);
  write(mic / "audio_mic.wav", wav);
  ASSERT_TRUE(recover_recording(mic).ok());
  const auto m2 =
      session_store::manifest_from_json(vexil_core::fs::read_file(mic / "session.json").value());
  EXPECT_EQ(m2.value().canvas, (session_store::CanvasSize{1920, 1080}));

  fs::create_directory(tmp / "e.quorrel");
  EXPECT_EQ(recover_recording(tmp / "e.quorrel").error().fault, RecoverFault::NoTracks);
  write(tmp / "file.quorrel", "x");
  EXPECT_EQ(recover_recording(tmp / "file.quorrel").error().fault, RecoverFault::NotABundle);
  fs::create_directory_symlink(b, tmp / "Link.quorrel");
  EXPECT_EQ(recover_recording(tmp / "Link.quorrel").error().fault, RecoverFault::NotABundle);
}

// A pipe in place of a track must never be opened for reading: nobody writes
// to it, so the open (or the first read) would block the caller for good.
TEST(Restore, PipesInPlaceOfTracksAreNeverRead) {
  TempDir tmp("recovery");
  const fs::path b = tmp / "p.quorrel";
  fs::create_directory(b);
  ASSERT_EQ(::mkfifo((b / "screen.mov").c_str(), 0600), 0);
  EXPECT_FALSE(probe_track_size_of_file(b / "screen.mov"));
  EXPECT_FALSE(repair_wav_header(b / "screen.mov").ok());
  EXPECT_EQ(recover_recording(b).error().fault, RecoverFault::TrackNotAFile);
  EXPECT_FALSE(fs::exists(b / "session.json"));

  // A pipe as the sound track next to a real screen track: restored without it.
  fs::remove(b / "screen.mov");
  const auto mov = movie({tkhd(0, 800, 600)});
  write(b / "screen.mov", std::string(mov.begin(), mov.end()));
  ASSERT_EQ(::mkfifo((b / "audio_mic.wav").c_str(), 0600), 0);
  ASSERT_TRUE(recover_recording(b).ok());
  const auto manifest =
      session_store::manifest_from_json(vexil_core::fs::read_file(b / "session.json").value());
  ASSERT_TRUE(manifest.ok());
  ASSERT_EQ(manifest.value().tracks.size(), 1u);
  EXPECT_EQ(manifest.value().canvas, (session_store::CanvasSize{800, 600}));
}

// Every file a bundle can hold, one at a time a named pipe that nobody writes: the start-up
// scan, the listing, the title, the length and the restore all come back (each opens only
// regular files, checked on a descriptor that cannot wait). Run in a child process, so that a
// fault hangs the child and not the test.
TEST(Scan, APipeAsAnyFileOfTheBundleHoldsNothing) {
  const auto mov = movie({tkhd(0, 800, 600)});
  for (const char* name :
       {"screen.mov", "screen.mp4", "camera.mov", "audio_mic.wav", "audio_sys.wav", "events.jsonl",
        "events.sqlite", "events.sqlite-wal", "events.sqlite-shm", "events.sqlite-journal",
        "name.json", "session.json", ".session.json.tmp", ".recording", ".reserve"}) {
    SCOPED_TRACE(name);
    TempDir tmp("recovery-pipes");
    const fs::path b = tmp / "p.quorrel";
    fs::create_directory(b);
    if (std::string(name) != "screen.mov")
      write(b / "screen.mov", std::string(mov.begin(), mov.end()));
    if (std::string(name) != "events.sqlite") write(b / "events.sqlite", "");
    if (std::string(name) != ".recording") write(b / ".recording", "");
    ASSERT_EQ(::mkfifo((b / name).c_str(), 0600), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)find_incomplete_recordings_in(tmp.path());
      (void)library::list_recordings_in(tmp.path());
      (void)library::project_title(b);
      (void)library::peek_event_duration_ms(b);
      (void)recover_recording(b);
      ::_exit(0);
    }
    int status = -1;
    const bool ended = vexil_core::testing::poll_until(
        [&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(20));
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "held by the pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(Discard, OnlyInterruptedBundlesOfTheFolder) {
  TempDir tmp("recovery");
  const fs::path root = tmp.path();
  fs::create_directories(root / "Shots");
  EXPECT_EQ(discard_incomplete_in(root, root / "Shots").error(),
            "can only discard Glimmet projects");
  fs::create_directories(root / "Done.quorrel");
  write(root / "Done.quorrel" / "session.json", "{}");
  EXPECT_EQ(discard_incomplete_in(root, root / "Done.quorrel").error(),
            "finished recordings should be deleted from Recents");
  fs::create_directories(tmp / "elsewhere");
  fs::create_directory_symlink(tmp / "elsewhere", root / "Link.quorrel");
  EXPECT_FALSE(discard_incomplete_in(root, root / "Link.quorrel").ok());
  EXPECT_TRUE(fs::exists(tmp / "elsewhere"));
  fs::create_directories(root / "Cut.quorrel");
  write(root / "Cut.quorrel" / "screen.mov", "x");
  EXPECT_TRUE(discard_incomplete_in(root, root / "Cut.quorrel").ok());
  EXPECT_FALSE(fs::exists(root / "Cut.quorrel"));
}

}  // namespace
}  // namespace vexil_app::recovery
