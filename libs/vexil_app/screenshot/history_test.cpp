// The screenshot history: its file format, pruning, the operations and their edge cases, and
// updates from several threads.
#include "vexil_app/screenshot/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app::screenshot {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::read_text;
using settings::testing::write_text;

constexpr uint64_t kNow = 1'800'000'000;
constexpr uint64_t kDay = 86400;

class History : public ::testing::Test {
 protected:
  stdfs::path shot(const std::string& name) {
    stdfs::path p = dir_ / name;
    write_text(p, "png");
    return p;
  }
  ShotEntry entry(const stdfs::path& p, uint64_t created, uint32_t w = 10) {
    return ShotEntry{p, created, w, 5, ShotCaptureMode::Area, CaptureRect{0, 0, 10, 5}, false};
  }
  // A library whose clock reads kNow.
  ScreenshotLibrary read(uint32_t days = 30, std::optional<size_t> limit = std::nullopt) {
    ScreenshotLibrary lib = ScreenshotLibrary::read(dir_, days, limit);
    lib.set_clock([] { return std::optional<uint64_t>(kNow); });
    return lib;
  }
  void write_history(const std::vector<ShotEntry>& entries) {
    write_text(dir_ / ScreenshotLibrary::kFileName, *ScreenshotLibrary::serialize(entries));
  }
  std::string history_text() { return read_text(dir_ / ScreenshotLibrary::kFileName); }
  std::vector<ShotEntry> stored() { return ScreenshotLibrary::parse(history_text()).value(); }

  settings::testing::TempDir temp_;
  const stdfs::path dir_ = temp_.path();
};

TEST_F(History, FileIsPrettyWithWholeFloatsAndEmptyBrackets) {
  ShotEntry e{
      "/shots/Glimmet-2026-12-13-18-03-12.png", 1765648992, 2880, 1800, ShotCaptureMode::Area,
      CaptureRect{0, 25.5, 1440, 900},          false};
  ShotEntry plain{"/shots/b \"q\".png", 7, 1, 2, ShotCaptureMode::Scrolling, std::nullopt, true};
  EXPECT_EQ(*ScreenshotLibrary::serialize({e, plain}),
            "[\n"
            "  {\n"
            "    \"path\": \"/shots/Glimmet-2026-12-13-18-03-12.png\",\n"
            "    \"created_unix\": 1765648992,\n"
            "    \"width\": 2880,\n"
            "    \"height\": 1800,\n"
            "    \"mode\": \"area\",\n"
            "    \"capture_rect\": {\n"
            "      \"x\": 0.0,\n"
            "      \"y\": 25.5,\n"
            "      \"width\": 1440.0,\n"
            "      \"height\": 900.0\n"
            "    },\n"
            "    \"baked\": false\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"/shots/b \\\"q\\\".png\",\n"
            "    \"created_unix\": 7,\n"
            "    \"width\": 1,\n"
            "    \"height\": 2,\n"
            "    \"mode\": \"scrolling\",\n"
            "    \"capture_rect\": null,\n"
            "    \"baked\": true\n"
            "  }\n"
            "]");
  EXPECT_EQ(*ScreenshotLibrary::serialize({}), "[]");
  EXPECT_FALSE(ScreenshotLibrary::serialize(
                   {ShotEntry{"/bad\xff.png", 1, 1, 1, ShotCaptureMode::Area, std::nullopt, false}})
                   .has_value());
}

TEST_F(History, ReadingDefaultsAndInvalidFiles) {
  auto ok = ScreenshotLibrary::parse(
      R"( [ {"width": 3, "height": 4, "path": "/a.png", "created_unix": 9, "capture_rect": null,
             "unknown": {"deep": [1, 2]}},
           {"path": "/b.png", "created_unix": 1, "width": 1, "height": 1, "mode": {"window": null},
            "capture_rect": [1, 2, 3, 4], "baked": true} ] )");
  ASSERT_TRUE(ok.ok()) << ok.error().to_string();
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0],
            (ShotEntry{"/a.png", 9, 3, 4, ShotCaptureMode::Display, std::nullopt, false}));
  EXPECT_EQ((*ok)[1],
            (ShotEntry{"/b.png", 1, 1, 1, ShotCaptureMode::Window, CaptureRect{1, 2, 3, 4}, true}));

  struct Case {
    std::string text;
    const char* message;
  };
  auto one = [](const std::string& members) {
    return "[{\"path\": \"/a.png\", \"created_unix\": 1, " + members + "}]";
  };
  const Case invalid[] = {
      {R"([{"path": "/a.png", "created_unix": 9, "height": 4}])", "missing field `width`"},
      {R"([{"path": "/a.png", "path": "/b", "created_unix": 9, "width": 1, "height": 4}])",
       "duplicate field `path`"},
      {R"([{"path": 5, "created_unix": 9, "width": 1, "height": 4}])",
       "invalid type: integer `5`, expected path string"},
      {one(R"("width": 1, "height": 4.0)"), "invalid type: floating point `4.0`, expected u32"},
      {one(R"("width": -1, "height": 4)"), "invalid value: integer `-1`, expected u32"},
      {one(R"("width": 4294967296, "height": 4)"),
       "invalid value: integer `4294967296`, expected u32"},
      {one(R"("width": 1, "height": 4, "mode": "Area")"),
       "unknown variant `Area`, expected one of `display`, `window`, `area`, `scrolling`"},
      {one(R"("width": 1, "height": 4, "mode": null)"), "expected value"},
      {one(R"("width": 1, "height": 4, "capture_rect": [1, 2, 3])"),
       "invalid length 3, expected struct CaptureRect with 4 elements"},
      {one(R"("width": 1, "height": 4, "capture_rect": {"x": 1, "y": 2, "height": 4})"),
       "missing field `width`"},
      {one(R"("width": 1, "height": 4, "capture_rect": "r")"),
       "invalid type: string \"r\", expected struct CaptureRect"},
      {one(R"("width": 1, "height": 4, "baked": 0)"),
       "invalid type: integer `0`, expected a boolean"},
      {"[] x", "trailing characters"},
      {R"({"entries": []})", "invalid type: map, expected a sequence"},
      {"", "EOF while parsing a value"},
  };
  for (const Case& c : invalid) {
    auto r = ScreenshotLibrary::parse(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST_F(History, InvalidFileReadsEmptyAndIsReplacedByTheNextRecord) {
  stdfs::path a = shot("a.png");
  write_text(dir_ / ScreenshotLibrary::kFileName,
             R"([{"path": ")" + a.string() + R"(", "created_unix": 1800000000, "height": 4}])");
  ScreenshotLibrary lib = read();
  EXPECT_TRUE(lib.entries().empty());
  stdfs::path b = shot("b.png");
  lib.record(entry(b, kNow));
  EXPECT_EQ(stored(), std::vector<ShotEntry>{entry(b, kNow)});
}

TEST_F(History, RetentionBoundaryAndGoneFiles) {
  stdfs::path keep = shot("keep.png");
  stdfs::path old = shot("old.png");
  stdfs::path gone = dir_ / "gone.png";
  stdfs::path dangling = dir_ / "dangling.png";
  stdfs::create_symlink(dir_ / "nothing-here.png", dangling);
  // A link loop cannot be stat'ed, but the file is not known to be gone: the entry stays.
  stdfs::path loop = dir_ / "loop.png";
  stdfs::create_symlink(loop, loop);
  write_history({entry(keep, kNow - 30 * kDay), entry(old, kNow - 30 * kDay - 1), entry(gone, kNow),
                 entry(dangling, kNow), entry(loop, kNow)});

  ScreenshotLibrary lib = read(30);
  ASSERT_EQ(lib.entries().size(), 5u);  // read does not prune
  lib.prune();
  std::vector<ShotEntry> expected{entry(keep, kNow - 30 * kDay), entry(loop, kNow)};
  EXPECT_EQ(lib.entries(), expected);
  EXPECT_EQ(stored(), expected);
  EXPECT_TRUE(stdfs::exists(old));  // expiry forgets the entry, not the file
}

TEST_F(History, PruneWritesOnlyWhenSomethingChanged) {
  stdfs::path a = shot("a.png");
  const std::string compact =
      R"([{"path":")" + a.string() + R"(","created_unix":1800000000,"width":1,"height":1}])";
  write_text(dir_ / ScreenshotLibrary::kFileName, compact);
  ScreenshotLibrary lib = read();
  lib.prune();
  EXPECT_EQ(lib.list().size(), 1u);
  EXPECT_EQ(history_text(), compact);
}

TEST_F(History, RecordPutsNewestFirstAndKeepsTheLimit) {
  std::vector<ShotEntry> three{entry(shot("3.png"), kNow - 1), entry(shot("2.png"), kNow - 2),
                               entry(shot("1.png"), kNow - 3)};
  write_history(three);
  ScreenshotLibrary lib = read(30, 3);
  ShotEntry fresh = entry(shot("4.png"), kNow);
  lib.record(fresh);
  std::vector<ShotEntry> expected{fresh, three[0], three[1]};
  EXPECT_EQ(lib.entries(), expected);
  EXPECT_EQ(stored(), expected);

  // open_limited caps what it reads and writes the cap back.
  ScreenshotLibrary capped = ScreenshotLibrary::open_limited(dir_, 30, 2);
  EXPECT_EQ(capped.entries().size(), 2u);
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(History, RecordDropsARectangleThatCannotBeStored) {
  ScreenshotLibrary lib = read();
  ShotEntry e = entry(shot("a.png"), kNow);
  e.capture_rect->width = std::nan("");
  lib.record(e);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_FALSE(stored()[0].capture_rect.has_value());
}

TEST_F(History, UpdateEntry) {
  stdfs::path a = shot("a.png");
  const std::string compact =
      R"([{"path":")" + a.string() +
      R"(","created_unix":1800000000,"width":1,"height":1,"capture_rect":[1,2,3,4]}])";
  write_text(dir_ / ScreenshotLibrary::kFileName, compact);
  ScreenshotLibrary lib = read();
  lib.update_entry(dir_ / "other.png", 5, 5, true);
  EXPECT_EQ(history_text(), compact);  // nothing written

  lib.update_entry(dir_.string() + "//a.png/", 640, 480, true);  // same file, other spelling
  ShotEntry updated{a, kNow, 640, 480, ShotCaptureMode::Display, std::nullopt, true};
  EXPECT_EQ(stored(), std::vector<ShotEntry>{updated});
  EXPECT_EQ(lib.entries(), std::vector<ShotEntry>{updated});
}

TEST_F(History, DeleteMany) {
  stdfs::path a = shot("a.png");
  stdfs::path b = shot("b.png");
  stdfs::path stray = shot("stray.png");
  write_history({entry(a, kNow), entry(b, kNow)});
  ScreenshotLibrary lib = read();

  std::vector<stdfs::path> twice{a, dir_ / "." / "a.png"};
  EXPECT_EQ(lib.delete_many(twice), 1u);
  EXPECT_FALSE(stdfs::exists(a));
  EXPECT_EQ(stored(), std::vector<ShotEntry>{entry(b, kNow)});

  // Files outside the history are deleted; the history is not written.
  const std::string before = history_text();
  std::vector<stdfs::path> outside{stray};
  EXPECT_EQ(lib.delete_many(outside), 0u);
  EXPECT_FALSE(stdfs::exists(stray));
  EXPECT_EQ(history_text(), before);
  EXPECT_EQ(lib.delete_many({}), 0u);
}

TEST_F(History, DeletingNeverFollowsOrRemovesLinksAndFolders) {
  stdfs::path target = shot("target.png");
  stdfs::path link = dir_ / "link.png";
  stdfs::create_symlink(target, link);
  stdfs::path folder = dir_ / "folder.png";
  stdfs::create_directory(folder);
  stdfs::path a = shot("a.png");
  write_history({entry(link, kNow), entry(folder, kNow), entry(a, kNow)});

  ScreenshotLibrary lib = read();
  std::vector<stdfs::path> paths{link, folder};
  EXPECT_EQ(lib.delete_many(paths), 2u);
  EXPECT_TRUE(stdfs::exists(target));
  EXPECT_TRUE(stdfs::is_symlink(link));
  EXPECT_TRUE(stdfs::is_directory(folder));

  write_history({entry(link, kNow), entry(a, kNow)});
  lib.clear();
  EXPECT_TRUE(stdfs::exists(target));
  EXPECT_FALSE(stdfs::exists(a));
  EXPECT_EQ(history_text(), "[]");
}

// The history also names files saved elsewhere, and its file can be written by anyone who can
// write the folder: clearing or deleting removes only regular files that really lie inside the
// screenshot folder and drops the other entries, keeping their files.
TEST_F(History, DeletingRemovesOnlyRegularFilesInsideTheFolder) {
  settings::testing::TempDir outside_dir;
  const stdfs::path outside = outside_dir.path();
  stdfs::path inside = shot("inside.png");
  stdfs::create_directory(dir_ / "sub");
  stdfs::path deep = shot("sub/deep.png");
  stdfs::path out = outside / "out.png";
  write_text(out, "png");
  stdfs::path target = outside / "target.png";
  write_text(target, "png");
  stdfs::path link_out = dir_ / "link.png";
  stdfs::create_symlink(target, link_out);
  stdfs::path escaped = dir_ / "sub" / ".." / ".." / outside.filename() / "escaped.png";
  write_text(outside / "escaped.png", "png");
  stdfs::create_directory_symlink(outside, dir_ / "linked-folder");
  stdfs::path through_link = dir_ / "linked-folder" / "through.png";
  write_text(through_link, "png");
  stdfs::path keep = shot("keep.png");
  const stdfs::path with_nul = keep.native() + std::string("\0.x", 3);
  const stdfs::path lock = dir_ / ScreenshotLibrary::kLockFileName;

  const std::vector<ShotEntry> all{
      entry(inside, kNow),  entry(deep, kNow),         entry(out, kNow),      entry(link_out, kNow),
      entry(escaped, kNow), entry(through_link, kNow), entry(with_nul, kNow), entry(lock, kNow)};
  write_history(all);
  ScreenshotLibrary lib = read();
  lib.clear();
  EXPECT_EQ(history_text(), "[]");
  EXPECT_FALSE(stdfs::exists(inside));
  EXPECT_FALSE(stdfs::exists(deep));
  for (const stdfs::path& kept : {out, target, outside / "escaped.png", through_link, keep, lock})
    EXPECT_TRUE(stdfs::is_regular_file(kept)) << kept;
  EXPECT_TRUE(stdfs::is_symlink(link_out));

  // delete_many follows the same rule, for entries and other paths alike.
  stdfs::path again = shot("again.png");
  write_history({entry(again, kNow), entry(out, kNow)});
  std::vector<stdfs::path> paths{again, out, escaped, through_link, with_nul};
  EXPECT_EQ(lib.delete_many(paths), 2u);
  EXPECT_FALSE(stdfs::exists(again));
  for (const stdfs::path& kept : {out, outside / "escaped.png", through_link, keep})
    EXPECT_TRUE(stdfs::is_regular_file(kept)) << kept;
  EXPECT_EQ(history_text(), "[]");
}

// A path holding a NUL character names no file: its entry counts as gone and is never handed to
// the system (where it would name the file of its first part).
TEST_F(History, PathWithNulCountsAsMissing) {
  stdfs::path keep = shot("keep.png");
  const stdfs::path with_nul = keep.native() + std::string("\0", 1);
  write_history({entry(with_nul, kNow), entry(keep, kNow)});
  ScreenshotLibrary lib = read();
  EXPECT_EQ(lib.list_head_existing(5), std::vector<ShotEntry>{entry(keep, kNow)});
  EXPECT_EQ(lib.list(), std::vector<ShotEntry>{entry(keep, kNow)});
  EXPECT_EQ(stored(), std::vector<ShotEntry>{entry(keep, kNow)});
  EXPECT_TRUE(stdfs::exists(keep));
}

// A named pipe in the history's place would block a plain open until a writer comes: the
// history reads as empty at once and the pipe is never replaced.
TEST_F(History, NamedPipeReadsEmptyAndIsNeverReplaced) {
  const stdfs::path file = dir_ / ScreenshotLibrary::kFileName;
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  ScreenshotLibrary lib = ScreenshotLibrary::open(dir_, 30);
  EXPECT_TRUE(lib.entries().empty());
  lib.record(entry(shot("a.png"), kNow));
  // The record fails with what stands there, not with a made-up reason.
  auto recorded = lib.try_record(entry(shot("b.png"), kNow));
  ASSERT_FALSE(recorded.ok());
  EXPECT_EQ(recorded.error(), std::errc::invalid_argument);
  lib.clear();
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(stdfs::exists(dir_ / "a.png"));
}

// A history file past any real history's size is not read whole: it is taken as damaged, and
// the next record starts it anew.
TEST_F(History, AnOversizedFileIsNotReadAndIsRebuilt) {
  const stdfs::path file = dir_ / ScreenshotLibrary::kFileName;
  {
    std::ofstream out(file, std::ios::binary);
    out.seekp((64 << 20) + 1);
    out.put('x');
  }
  ScreenshotLibrary lib = read();
  EXPECT_TRUE(lib.entries().empty());
  ASSERT_TRUE(lib.try_record(entry(shot("a.png"), kNow)).ok());
  EXPECT_EQ(stored(), std::vector<ShotEntry>{entry(dir_ / "a.png", kNow)});
}

TEST_F(History, ClearOnAnEmptyHistoryWritesNothing) {
  ScreenshotLibrary lib = read();
  lib.clear();
  EXPECT_FALSE(stdfs::exists(dir_ / ScreenshotLibrary::kFileName));
}

// Before the first shot the pictures folder may not exist: the start's tidying finds nothing, and
// says nothing of a lock file it could not make there; a lock file that is no file is told.
TEST_F(History, AFolderNotMadeYetIsNoRefusalALockThatIsNoFileIs) {
  vexil_core::testing::start_log_capture();
  ScreenshotLibrary missing = ScreenshotLibrary::read(dir_ / "Glimmet", 30, std::nullopt);
  missing.prune();
  EXPECT_EQ(missing.adopt_unlisted(), 0u);
  EXPECT_TRUE(missing.list().empty());
  EXPECT_TRUE(vexil_core::testing::captured_warnings().empty())
      << vexil_core::testing::captured_warnings().front();
  stdfs::create_directory(dir_ / ScreenshotLibrary::kLockFileName);
  ScreenshotLibrary lib = read();
  lib.prune();
  const auto warnings = vexil_core::testing::captured_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("file refused: "), std::string::npos) << warnings[0];
}

TEST_F(History, ListHeadExistingAndRestoreLatest) {
  stdfs::path a = shot("a.png");
  stdfs::path b = shot("b.png");
  stdfs::path c = shot("c.png");
  write_history({entry(dir_ / "gone.png", kNow), entry(a, kNow - 31 * kDay), entry(b, kNow - 1),
                 entry(c, kNow - 2)});
  const std::string before = history_text();
  ScreenshotLibrary lib = read(30);
  EXPECT_TRUE(lib.list_head_existing(0).empty());
  EXPECT_EQ(lib.list_head_existing(1), std::vector<ShotEntry>{entry(b, kNow - 1)});
  EXPECT_EQ(lib.list_head_existing(5),
            (std::vector<ShotEntry>{entry(b, kNow - 1), entry(c, kNow - 2)}));
  EXPECT_EQ(history_text(), before);

  EXPECT_EQ(lib.restore_latest(), entry(b, kNow - 1));
  stdfs::remove(b);
  stdfs::remove(c);
  EXPECT_EQ(lib.restore_latest(), std::nullopt);
}

TEST_F(History, AFileThatCannotBeReadIsNotReplaced) {
  stdfs::path file = dir_ / ScreenshotLibrary::kFileName;
  stdfs::create_symlink(file, file);  // opening it fails (a loop), but it is there
  ScreenshotLibrary lib = read();
  lib.record(entry(shot("a.png"), kNow));
  EXPECT_TRUE(stdfs::is_symlink(file));
}

TEST_F(History, ChangesFromSeveralLibrariesAndThreadsAreKept) {
  stdfs::path early = shot("early.png");
  ScreenshotLibrary window = read();  // e.g. the history window, loaded before new shots arrive
  window.record(entry(early, kNow));

  constexpr int kThreads = 4;
  constexpr int kPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        ScreenshotLibrary lib = read();
        lib.record(entry(shot("t" + std::to_string(t) + "-" + std::to_string(i) + ".png"), kNow));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(stored().size(), static_cast<size_t>(kThreads * kPerThread + 1));

  window.update_entry(early, 1, 1, true);
  EXPECT_EQ(stored().size(), static_cast<size_t>(kThreads * kPerThread + 1));
}

// Processes share no mutex: the lock file beside the history keeps their changes apart. A change
// that finds the history held past its wait (a loaded machine) is refused as busy, not made
// unlocked: each process asks again then, and no change is lost.
TEST_F(History, ChangesFromSeveralProcessesAreKept) {
  constexpr int kProcesses = 8;
  constexpr int kPerProcess = 25;
  std::vector<stdfs::path> shots;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kPerProcess; ++i)
      shots.push_back(shot("p" + std::to_string(p) + "-" + std::to_string(i) + ".png"));
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) < 0) ::_exit(2);  // all start together when the pipe closes
      for (int i = 0; i < kPerProcess; ++i) {
        ScreenshotLibrary lib = read();
        const ShotEntry e = entry(shots[static_cast<size_t>(p * kPerProcess + i)], kNow);
        auto done = lib.try_record(e);
        for (int again = 0; !done.ok() && again < 50; ++again) {
          if (done.error() != std::errc::device_or_resource_busy) ::_exit(3);
          done = lib.try_record(e);
        }
        if (!done.ok()) ::_exit(4);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<ShotEntry> kept = stored();
  EXPECT_EQ(kept.size(), shots.size());
  for (const stdfs::path& p : shots)
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const ShotEntry& e) {
      return e.path == p;
    })) << p;
}

TEST(HistoryPaths, SamePathComparesComponents) {
  EXPECT_TRUE(same_path("/a/b.png", "/a//b.png"));
  EXPECT_TRUE(same_path("/a/b/", "/a/b"));
  EXPECT_TRUE(same_path("/a/./b", "/a/b"));
  EXPECT_TRUE(same_path("rel/x", "rel/x"));
  EXPECT_FALSE(same_path("/a/b", "a/b"));
  EXPECT_FALSE(same_path("/a/b", "/a/B"));
  EXPECT_FALSE(same_path("/a/../b", "/b"));
}

TEST(HistoryProperty, RandomEntriesSurviveWritingAndReading) {
  vexil_core::testing::RandomGen g(6112);
  for (int i = 0; i < 10000; ++i) {
    ShotEntry e;
    e.path = g.text(/*utf8_only=*/true);
    e.created_unix = g.integer<uint64_t>();
    e.width = g.integer<uint32_t>();
    e.height = g.integer<uint32_t>();
    e.mode = g.pick<ShotCaptureMode>(4);
    if (g.coin(3)) {
      e.capture_rect =
          CaptureRect{g.finite_double(), g.finite_double(), g.finite_double(), g.finite_double()};
    }
    e.baked = g.coin();
    const std::string text = ScreenshotLibrary::serialize({e}).value();
    auto back = ScreenshotLibrary::parse(text);
    ASSERT_TRUE(back.ok()) << text;
    ASSERT_EQ(back->size(), 1u);
    ASSERT_EQ(ScreenshotLibrary::serialize(*back).value(), text);
    ASSERT_TRUE(back->front() == e) << "reads back changed: " << text;
  }
}

}  // namespace
}  // namespace vexil_app::screenshot
