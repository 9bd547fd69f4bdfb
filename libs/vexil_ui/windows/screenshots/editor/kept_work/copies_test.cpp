// The editor's work kept on disk, offscreen: a change is written as the editor's open copy, a
// close turns it into a closed copy that "restore recently closed" reopens with its layers (the
// copy going once the new editor kept its own) under its title, with its file and folder, a quit
// writes every editor's work as it stands (words being typed and a shape being drawn included),
// and an editor nobody changed keeps nothing.
#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <map>

#include "vexil_app/kept_work.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_core/quit.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_opening.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/move.h"
#include "vexil_ui/windows/screenshots/editor/canvas/press.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::kept_work {
namespace {

namespace stdfs = std::filesystem;
namespace kept = vexil_app::kept_work;
using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

Shot grey() {
  Shot s;
  s.width = 64;
  s.height = 48;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(64) * 48 * 4, 0x80);
  return s;
}

ShotLayer box_at(float x) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {x, 0.5f};
  return l;
}

class EditorKeepTest : public testing::EditorOpeningTest {
 protected:
  ShotAnnotateView* editor(uint64_t seq) {
    AnnotateState record = new_state(grey(), {}, OpeningLook{}, false);
    record.annotate_seq = seq;
    auto* view = new ShotAnnotateView(&*app_, std::move(record));
    view->resize(900, 600);
    return view;
  }
  // Draws a box the way a tool does: one undo step, then the layer.
  static void draw(ShotAnnotateView* view, float x) {
    push_undo(view->record());
    view->record().doc.layers_mut().push_back(box_at(x));
    view->sync();
  }
  static stdfs::path open_copy(uint64_t seq) {
    return kept::open_copy(kept::folder(), kept::session_token(), seq);
  }
  static std::size_t layers_in(const stdfs::path& file) {
    auto loaded = vexil_app::shot_package::load_shot_package(file);
    return loaded ? loaded.value().project.elements.size() : 0;
  }
};

TEST_F(EditorKeepTest, AClosedEditorsWorkComesBackWithItsLayers) {
  ShotAnnotateView* view = editor(501);
  draw(view, 0.3f);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return stdfs::exists(open_copy(501)); }));
  draw(view, 0.6f);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return layers_in(open_copy(501)) == 2; }));

  view->close();
  std::vector<stdfs::path> back;
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    back = kept::to_restore(kept::folder(), kept::session_token());
    return back.size() == 1 && !stdfs::exists(open_copy(501));
  }));
  EXPECT_EQ(layers_in(back[0]), 2u);

  // The next start offers it once.
  EXPECT_TRUE(kept_work_to_offer());
  EXPECT_FALSE(kept_work_to_offer());

  // Asked twice (the link sent twice, the notice and the tray), the copy opens once.
  ASSERT_TRUE(restore_kept_work(*app_));
  restore_kept_work(*app_);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->annotate_windows.empty(); }));
  auto* again = qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->record().doc.layers().size(), 2u);
  // Saving asks where: the kept copy is no file of the user's.
  EXPECT_FALSE(again->record().package_path.has_value());
  // The reopened work is kept as the new editor's own, and the closed copy goes.
  const stdfs::path own = open_copy(again->annotate_seq());
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return stdfs::exists(own) && !stdfs::exists(back[0]); }));
  EXPECT_EQ(layers_in(own), 2u);
  EXPECT_EQ(app_->annotate_windows.size(), 1u);
}

// Three editors another session left open come back together, each under its own name, with its
// file and its folder: the saved package saves into itself, the picture's work is offered its
// picture's folder, and a new capture keeps the time its editor opened.
TEST_F(EditorKeepTest, RestoredWorkKeepsItsTitleFileAndFolder) {
  namespace package = vexil_app::shot_package;
  const stdfs::path home = kept::folder().parent_path();
  const stdfs::path saved = home / "saved1.glim";
  const stdfs::path picture = home / "pictures" / "shot.png";
  const package::KeptOrigin origins[] = {{saved.string(), saved.string(), 1'700'000'000'000},
                                         {"", picture.string(), 1'700'000'100'000},
                                         {"", "", 1'700'000'200'000}};
  for (std::size_t i = 0; i < std::size(origins); ++i) {
    package::ShotPackageInput input;
    const Shot shot = grey();
    input.background = shot.pixels;
    input.width = shot.width;
    input.height = shot.height;
    input.layers = {box_at(0.2f), box_at(0.6f)};
    input.kept = origins[i];
    ASSERT_TRUE(package::save_shot_package_at(kept::open_copy(kept::folder(), "gone-1", 900 + i),
                                              input, true, 1)
                    .ok());
  }
  ASSERT_TRUE(restore_kept_work(*app_));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return app_->annotate_windows.size() == 3; }));
  std::map<std::string, ShotAnnotateView*> by_picture;
  QStringList titles;
  for (const auto& window : app_->annotate_windows) {
    auto* view = qobject_cast<ShotAnnotateView*>(window.data());
    ASSERT_NE(view, nullptr);
    by_picture[view->record().image.path.value_or("").string()] = view;
    titles << view->windowTitle();
  }
  ASSERT_EQ(by_picture.size(), 3u);
  titles.removeDuplicates();
  EXPECT_EQ(titles.size(), 3) << titles.join(" | ").toStdString();

  ShotAnnotateView* from_package = by_picture[saved.string()];
  EXPECT_EQ(from_package->record().package_path, std::optional<stdfs::path>(saved));
  EXPECT_TRUE(from_package->windowTitle().contains("saved1.glim"));
  ShotAnnotateView* from_picture = by_picture[picture.string()];
  EXPECT_FALSE(from_picture->record().package_path.has_value());
  EXPECT_TRUE(from_picture->windowTitle().contains("shot.png"));
  EXPECT_EQ(output::default_save_dir(from_picture->record(), home / "Screenshots"),
            picture.parent_path());
  ShotAnnotateView* capture = by_picture[""];
  const QString opened = QDateTime::fromMSecsSinceEpoch(1'700'000'200'000)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_TRUE(capture->windowTitle().contains(opened)) << capture->windowTitle().toStdString();

  // Saved, the package is written where it was, with the layers it came back with.
  from_package->save_package();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return layers_in(saved) == 2; }));
  EXPECT_FALSE(stdfs::exists(home / "screenshot.glim"));
  for (auto* view : {from_package, from_picture, capture}) view->close();
}

// A picture whose every pixel differs from its neighbours, kept with two layers by a session that
// ended; `left_copy` reads what a later start would find of it.
class RestoreTest : public EditorKeepTest {
 protected:
  void SetUp() override {
    EditorKeepTest::SetUp();
    picture_.width = 97;
    picture_.height = 61;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(97) * 61 * 4);
    for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = uint8_t(i % 4 == 3 ? 255 : i * 7);
    picture_.pixels = pixels;
    vexil_app::shot_package::ShotPackageInput input;
    input.background = picture_.pixels;
    input.width = picture_.width;
    input.height = picture_.height;
    input.layers = {box_at(0.25f), box_at(0.7f)};
    ASSERT_TRUE(vexil_app::shot_package::save_shot_package_at(kept_, input, true, 1).ok());
  }
  void TearDown() override {
    vexil_core::reset_quitting_for_tests();
    EditorKeepTest::TearDown();
  }
  ShotAnnotateView* restored() {
    ShotAnnotateView* view = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          if (!app_->annotate_windows.empty())
            view = qobject_cast<ShotAnnotateView*>(app_->annotate_windows.back().data());
          return view != nullptr && view->isVisible();
        },
        10000);
    return view;
  }
  // What another start would restore: one copy, with the picture and both layers.
  ::testing::AssertionResult left_for_next_start() {
    const auto files = kept::to_restore(kept::folder(), "next-start");
    if (files.size() != 1) return ::testing::AssertionFailure() << files.size() << " copies";
    auto loaded = vexil_app::shot_package::load_shot_package(files[0]);
    if (!loaded) return ::testing::AssertionFailure() << loaded.error().text;
    if (loaded.value().background != *picture_.pixels)
      return ::testing::AssertionFailure() << "another picture";
    if (loaded.value().project.elements.size() != 2)
      return ::testing::AssertionFailure() << loaded.value().project.elements.size() << " layers";
    return ::testing::AssertionSuccess();
  }

  Shot picture_;
  // Named after the test: the log's lines of one test's restore are told from another's.
  const std::string session_ =
      std::string("ended-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const stdfs::path kept_ = kept::open_copy(kept::folder(), session_, 7);
};

TEST_F(RestoreTest, TheRestoredEditorHoldsTheKeptPictureAndLayers) {
  ASSERT_TRUE(restore_kept_work(*app_));
  ShotAnnotateView* view = restored();
  ASSERT_NE(view, nullptr);
  const AnnotateState& s = view->record();
  EXPECT_EQ(s.image.width, picture_.width);
  EXPECT_EQ(s.image.height, picture_.height);
  ASSERT_NE(s.image.pixels, nullptr);
  EXPECT_TRUE(*s.image.pixels == *picture_.pixels);
  ASSERT_EQ(s.captures.size(), 1u);
  EXPECT_EQ(s.captures[0].image, s.image.pixels);
  ASSERT_EQ(s.doc.layers().size(), 2u);
  EXPECT_FLOAT_EQ(s.doc.layers()[0].layer.center.x, 0.25f);
  EXPECT_FLOAT_EQ(s.doc.layers()[1].layer.center.x, 0.7f);
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->picture_composed(); }));
}

// A quit while the copy is read opens no editor and leaves the copy for the next start; a quit
// once the editor shows keeps its work in place of the copy. Either way one copy is left with the
// picture and the layers.
TEST_F(RestoreTest, AQuitDuringARestoreLosesNothing) {
  const auto quit = [] {
    ASSERT_FALSE(vexil_core::begin_quitting());
    keep_all_for_quit();
    ASSERT_TRUE(actions::kept_work_barrier().wait_clear(std::chrono::seconds(10)));
  };
  // The read ended: the copy was restored or left.
  const auto read_ended = [&] {
    for (const std::string& line : shell::dlog::breadcrumbs())
      if (line.find("shot annotate: restore") != std::string::npos &&
          line.find(session_) != std::string::npos)
        return true;
    return false;
  };
  // While the copy is read: the quit comes before the read ends.
  ASSERT_TRUE(restore_kept_work(*app_));
  quit();
  ASSERT_TRUE(vexil_ui::testing::wait_for(read_ended));
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
  EXPECT_TRUE(app_->annotate_windows.empty());
  EXPECT_TRUE(left_for_next_start());

  // Once the editor shows: the next run of the same process restores it and quits again.
  vexil_core::reset_quitting_for_tests();
  ASSERT_TRUE(restore_kept_work(*app_));
  ShotAnnotateView* view = restored();
  ASSERT_NE(view, nullptr);
  quit();
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(
      vexil_ui::testing::wait_for([&] { return !stdfs::exists(kept_) || view->work_kept(); }));
  EXPECT_TRUE(left_for_next_start());
}

// What is on screen reaches the kept copy: the words of a text layer still being typed, a moment
// after the typing pauses, and an arrow still being drawn when the program quits.
TEST_F(EditorKeepTest, WordsBeingTypedAndAShapeBeingDrawnAreKept) {
  const auto texts_in = [](const stdfs::path& file) {
    std::vector<std::string> texts;
    if (auto loaded = vexil_app::shot_package::load_shot_package(file))
      for (const ShotLayer& l : loaded.value().project.elements)
        texts.push_back(
            l.mode == OverlayMode::text
                ? vexil_app::shot_annotate::unwrap_overlay_soft_breaks(l.layer.content().text)
                : "-");
    return texts;
  };
  const auto pointer = [](Point p) {
    canvas::PointerInput in;
    in.image = p;
    return in;
  };
  ShotAnnotateView* typing = editor(801);
  typing->choose_tool(Tool::text);
  canvas::press(typing->record(), pointer({0.3f, 0.3f}));
  ASSERT_TRUE(typing->record().text_edit);
  layers::ime_replace(typing->record(), std::nullopt, "still open", false);
  typing->sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    return texts_in(open_copy(801)) == std::vector<std::string>{"still open"};
  })) << ::testing::PrintToString(texts_in(open_copy(801)));
  layers::ime_replace(typing->record(), std::nullopt, " and more", false);
  typing->sync();
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return texts_in(open_copy(801)) == std::vector<std::string>{"still open and more"}; }));
  EXPECT_TRUE(typing->record().text_edit) << "keeping does not end the typing";

  ShotAnnotateView* drawing = editor(802);
  drawing->choose_tool(Tool::arrow);
  canvas::press(drawing->record(), pointer({0.2f, 0.2f}));
  canvas::move(drawing->record(), pointer({0.5f, 0.6f}));
  canvas::move(drawing->record(), pointer({0.7f, 0.8f}));
  ASSERT_TRUE(drawing->record().drag);
  keep_all_for_quit();
  ASSERT_TRUE(actions::kept_work_barrier().wait_clear(std::chrono::seconds(10)));
  EXPECT_EQ(texts_in(open_copy(802)), std::vector<std::string>{"-"});
  EXPECT_FALSE(drawing->record().drag);
}

TEST_F(EditorKeepTest, QuitWritesEveryEditorsWorkAsItStands) {
  ShotAnnotateView* drawn = editor(601);
  ShotAnnotateView* untouched = editor(602);
  drawn->show();
  untouched->show();
  draw(drawn, 0.4f);
  // No waiting for the timer: the quit starts the copy at once, off the interface thread, and
  // holds the quit back until it is written; the editors leave the screen.
  keep_all_for_quit();
  EXPECT_FALSE(drawn->isVisible());
  EXPECT_FALSE(untouched->isVisible());
  ASSERT_TRUE(actions::kept_work_barrier().wait_clear(std::chrono::seconds(10)));
  EXPECT_EQ(layers_in(open_copy(601)), 1u);
  EXPECT_FALSE(stdfs::exists(open_copy(602)));
  // The next session finds it left open; this one does not restore its own open editors.
  EXPECT_EQ(kept::to_restore(kept::folder(), "another-session"),
            std::vector<stdfs::path>{open_copy(601)});
  EXPECT_TRUE(kept::to_restore(kept::folder(), kept::session_token()).empty());
  EXPECT_FALSE(restore_kept_work(*app_));
}

TEST_F(EditorKeepTest, SavingThePackageDropsTheOpenCopy) {
  ShotAnnotateView* view = editor(701);
  draw(view, 0.5f);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return stdfs::exists(open_copy(701)); }));
  const stdfs::path file = kept::folder().parent_path() / "saved.glim";
  view->save_package_to(file, true);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !stdfs::exists(open_copy(701)); }));
  EXPECT_EQ(layers_in(file), 1u);
  // Closed without a change since: nothing is left to restore.
  view->close();
  EXPECT_TRUE(vexil_ui::testing::wait_for(
      [&] { return kept::to_restore(kept::folder(), kept::session_token()).empty(); }));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::kept_work
