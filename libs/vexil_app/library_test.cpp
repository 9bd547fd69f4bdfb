#include "vexil_app/library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "vexil_app/session_store/events_db.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::library {
namespace {

namespace fs = std::filesystem;
using vexil_core::testing::TempDir;

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void set_mtime(const fs::path& p, int64_t secs) {
  struct timespec times[2] = {{secs, 0}, {secs, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(BundleName, TableOfNames) {
  const std::pair<const char*, bool> cases[] = {
      {"Take.quorrel", true},   {"x.QUORREL", true},    {".quorrel", true},
      {"a.b.QuOrReL", true},    {"quorrel", false},     {"Take.quorrel.bak", false},
      {"Take.quorrels", false}, {"Take.quorre", false}, {"", false},
  };
  for (auto [name, want] : cases) EXPECT_EQ(is_project_bundle_name(name), want) << name;
  EXPECT_EQ(project_display_stem("Weekly.quorrel"), "Weekly");
  EXPECT_EQ(project_display_stem(".quorrel"), "");
  EXPECT_EQ(project_display_stem("Shots"), "Shots");
}

TEST(Title, SanitisedFromNameJsonOrStem) {
  TempDir tmp("library");
  const fs::path b = tmp / "Weekly.quorrel";
  fs::create_directory(b);
  EXPECT_EQ(project_title(b), "Weekly");  // no name.json
  write(b / "name.json", "{\"name\": \"  Demo\\u0007 take  \"}");
  EXPECT_EQ(project_title(b), "Demo take");
  write(b / "name.json", "[\"Team sync\"]  \n");
  EXPECT_EQ(project_title(b), "Team sync");
  write(b / "name.json", "{\"name\": \"    \"}");
  EXPECT_EQ(project_title(b), "Weekly");
  write(b / "name.json", "{\"name\": \"a\", \"name\": \"b\"}");
  EXPECT_EQ(read_project_title(b), std::nullopt);
  write(b / "name.json", "{\"name\": 3}");
  EXPECT_EQ(read_project_title(b), std::nullopt);

  EXPECT_EQ(sanitize_project_title(std::string(100, 'x')).value(), std::string(64, 'x'));
  EXPECT_EQ(sanitize_project_title("a\u0085b\u009f").value(), "ab");
  EXPECT_EQ(sanitize_project_title(" \t").error(), "name cannot be empty");
}

TEST(Duration, LaterOfMediaAndEvents) {
  TempDir tmp("library");
  const fs::path b = tmp / "d.quorrel";
  fs::create_directory(b);
  EXPECT_EQ(peek_event_duration_ms(b), std::nullopt);
  {
    auto w = session_store::EventWriter::create(b);
    ASSERT_TRUE(w.ok());
    // 750 frames at 60 fps end at 12,500 ms; the last click at 13,020 ms.
    (void)w.value().set_track_meta("screen", 60, std::nullopt, std::nullopt);
    (void)w.value().append_video_sample(session_store::TrackKind::Screen, 749, 12'483'333'333ull);
    (void)w.value().append(vexil_capture::Click{13020, 1, 2, vexil_capture::MouseButton::Left});
    ASSERT_TRUE(w.value().flush().ok());
  }
  EXPECT_EQ(peek_event_duration_ms(b), 13020u);

  const fs::path old = tmp / "old.quorrel";
  fs::create_directory(old);
  write(old / "events.jsonl",
        "{\"type\":\"click\",\"t_ms\":10,\"x\":1,\"y\":2,\"button\":\"left\"}\n"
        "{\"type\":\"cursor_move\",\"t_ms\":420,\"x\":1,\"y\":2}\r\n"
        "{\"type\":\"cursor_move\",\"t_ms\":9");
  EXPECT_EQ(peek_event_duration_ms(old), 420u);
}

TEST(Size, RegularFilesOnlyNoLinksFollowed) {
  TempDir tmp("library");
  const fs::path b = tmp / "s.quorrel";
  fs::create_directories(b / "thumbs");
  write(b / "a.bin", std::string(1000, 'a'));
  write(b / "thumbs" / "t.bin", std::string(24, 't'));
  fs::create_symlink(b / "a.bin", b / "link");
  write(tmp / "outside.bin", std::string(5000, 'o'));
  fs::create_directory_symlink(tmp.path(), b / "up");  // a cycle when followed
  EXPECT_EQ(dir_size(b), 1024u);
  EXPECT_EQ(dir_size(tmp / "missing"), 0u);
}

TEST(Listing, NewestThirtyTwoBundlesOnly) {
  TempDir tmp("library");
  for (int i = 0; i < 40; ++i) {
    const fs::path b = tmp / ("B" + std::to_string(i) + ".quorrel");
    fs::create_directory(b);
    set_mtime(b, 1'000'000 + i);
  }
  write(tmp / "a.quorrel", "plain file");
  fs::create_directory_symlink(tmp / "B0.quorrel", tmp / "Link.quorrel");
  fs::create_directory(tmp / "Take.quorrel.bak");
  const auto entries = list_recordings_in(tmp.path());
  ASSERT_EQ(entries.size(), 32u);
  EXPECT_EQ(entries.front().title, "B39");
  EXPECT_EQ(entries.back().title, "B8");
  EXPECT_TRUE(list_recordings_in(tmp / "missing").empty());
}

TEST(Removal, OnlyRealBundlesDirectlyInTheFolder) {
  TempDir tmp("library");
  const fs::path root = tmp / "rec";
  fs::create_directories(root / "Take.quorrel" / "thumbs");
  write(root / "Take.quorrel" / "screen.mov", "m");
  // A link named like a bundle that leads to a folder outside must not empty that folder.
  fs::create_directories(tmp / "precious");
  write(tmp / "precious" / "keep.txt", "k");
  fs::create_directory_symlink(tmp / "precious", root / "Evil.quorrel");
  fs::create_directories(tmp / "Movies");
  fs::create_directories(root / "sub" / "Deep.quorrel");
  // Inside a bundle, a link to outside is removed as a link.
  fs::create_directory_symlink(tmp / "precious", root / "Take.quorrel" / "out");

  for (const fs::path& refused :
       {tmp / "Movies", root / "Evil.quorrel", root / "sub" / "Deep.quorrel"}) {
    const auto removed = remove_bundle(root, refused);
    ASSERT_FALSE(removed.ok()) << refused;
    EXPECT_EQ(removed.error().kind, RemoveError::Kind::NotAProject) << refused;
    EXPECT_EQ(removed.error().message, "can only delete Glimmet projects") << refused;
  }
  set_running_bundle(root / "Take.quorrel");
  EXPECT_FALSE(remove_bundle(root, root / "Take.quorrel").ok());
  set_running_bundle(std::nullopt);
  EXPECT_TRUE(remove_bundle(root, root / "Take.quorrel").ok());
  EXPECT_FALSE(fs::exists(root / "Take.quorrel"));
  EXPECT_TRUE(fs::exists(tmp / "precious" / "keep.txt"));
  EXPECT_TRUE(fs::exists(tmp / "Movies"));
  EXPECT_TRUE(fs::exists(root / "sub" / "Deep.quorrel"));
}

TEST(Removal, ClearKeepsOnlyTheTitle) {
  TempDir tmp("library");
  const fs::path b = tmp / "Take.quorrel";
  fs::create_directories(b / "thumbs");
  for (const char* f : {"screen.mov", "events.sqlite", "name.json", "thumbs/x.png"})
    write(b / f, "x");
  ASSERT_TRUE(clear_recording_keep_title(b).ok());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(b)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"name.json"});
  EXPECT_TRUE(clear_recording_keep_title(tmp / "Missing.quorrel").ok());
  fs::create_directories(tmp / "Shots");
  write(tmp / "Shots" / "a.png", "x");
  EXPECT_TRUE(clear_recording_keep_title(tmp / "Shots").ok());
  EXPECT_TRUE(fs::exists(tmp / "Shots" / "a.png"));
}

}  // namespace
}  // namespace vexil_app::library
