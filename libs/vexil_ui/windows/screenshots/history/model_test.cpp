// The history model without Qt: the confirmation transitions, selection, the page and load-more
// rules, the generation and the bookkeeping of deletions.
#include "vexil_ui/windows/screenshots/history/model.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_ui/render_image.h"
#include "vexil_ui/windows/screenshots/history/layout.h"

namespace vexil_ui::windows::screenshots::history {
namespace {

using Kind = HistoryConfirm::Kind;

HistoryEntry entry(const std::string& path) {
  HistoryEntry e;
  e.path = path;
  e.name = entry_name(e.path);
  return e;
}

ShotEntry shot(const std::string& path) {
  ShotEntry e;
  e.path = path;
  return e;
}

// A model showing `loaded` entries with `waiting` more in the library.
Model with(size_t loaded, size_t waiting) {
  Model m;
  const Effects start = m.start();
  std::vector<HistoryEntry> built;
  std::vector<ShotEntry> rest;
  for (size_t i = 0; i < loaded; ++i) built.push_back(entry("/s/" + std::to_string(i) + ".png"));
  for (size_t i = 0; i < waiting; ++i) rest.push_back(shot("/s/p" + std::to_string(i) + ".png"));
  m.first_page_landed(*start.load_first_page, std::move(built), std::move(rest));
  return m;
}

// The transitions of the one pending confirmation, click by click.
TEST(HistoryConfirmation, Transitions) {
  using Step = Effects (*)(Model&);
  const Step clear = [](Model& m) { return m.clear_all(); };
  const Step del = [](Model& m) { return m.delete_selected(); };
  const Step arm0 = [](Model& m) { return m.arm_delete_one("/s/0.png"); };
  const Step toggle1 = [](Model& m) { return m.toggle_selected("/s/1.png"); };
  const Step all = [](Model& m) { return m.toggle_select_all(); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Kind after;
    size_t entries_left;
  };
  const Case cases[] = {
      {"clear arms", {clear}, Kind::ClearAll, 3},
      {"clear then delete arms delete", {clear, del}, Kind::DeleteSelected, 3},
      {"clear, delete, clear arms clear again", {clear, del, clear}, Kind::ClearAll, 3},
      {"clear twice clears", {clear, clear}, Kind::None, 0},
      {"toggling a row cancels delete-selected", {toggle1, del, toggle1}, Kind::None, 3},
      {"toggling a row cancels clear", {clear, toggle1}, Kind::None, 3},
      {"toggling a row keeps an armed row", {arm0, toggle1}, Kind::DeleteOne, 3},
      {"trash replaces clear", {clear, arm0}, Kind::DeleteOne, 3},
      {"delete drops an armed row", {arm0, del}, Kind::DeleteSelected, 3},
      {"select-all clears an armed row", {arm0, all}, Kind::None, 3},
      {"select-all clears clear", {clear, all}, Kind::None, 3},
      {"select-all clears delete", {toggle1, del, all}, Kind::None, 3},
  };
  for (const Case& c : cases) {
    Model m = with(3, 0);
    for (Step s : c.steps) s(m);
    EXPECT_EQ(m.confirm.kind, c.after) << c.name;
    EXPECT_EQ(m.entries.size(), c.entries_left) << c.name;
  }
}

TEST(HistoryConfirmation, ClearAskedTwiceDeletesEverythingListed) {
  Model m = with(2, 3);
  m.toggle_selected("/s/0.png");
  EXPECT_FALSE(m.clear_all().clear_library);
  const Effects fx = m.clear_all();
  EXPECT_TRUE(fx.clear_library);
  EXPECT_EQ(fx.delete_paths.size(), 5u);
  EXPECT_TRUE(m.entries.empty());
  EXPECT_TRUE(m.pending.empty());
  EXPECT_TRUE(m.selected.empty());
}

TEST(HistorySelection, SelectAllTouchesLoadedEntriesOnly) {
  Model m = with(10, 25);
  m.selected.insert("/s/p3.png");  // a pending entry chosen before
  m.toggle_select_all();
  EXPECT_EQ(m.selected.size(), 11u);
  EXPECT_TRUE(m.all_selected());
  EXPECT_TRUE(window_look(m).all_selected);
  EXPECT_EQ(window_look(m).selection_count, 11u);
  m.toggle_select_all();
  EXPECT_EQ(m.selected.size(), 1u);
  EXPECT_TRUE(m.selected.contains("/s/p3.png"));
  EXPECT_FALSE(m.all_selected());

  Model empty = with(0, 0);
  empty.selected.insert("/s/x.png");
  empty.clear_all();
  empty.toggle_select_all();
  EXPECT_EQ(empty.selected.size(), 1u);
  EXPECT_EQ(empty.confirm.kind, Kind::None);
}

TEST(HistorySelection, PathsCompareComponentByComponent) {
  Model m = with(2, 0);
  m.toggle_selected("/s//0.png");
  EXPECT_TRUE(m.selected.contains("/s/./0.png"));
  m.arm_delete_one("/s/0.png/");
  EXPECT_TRUE(m.confirm.confirms_row("/s/0.png"));
  EXPECT_FALSE(m.confirm.confirms_row("/s/1.png"));
}

TEST(HistoryDeletion, DeletingDropsEntriesPendingAndSelection) {
  Model m = with(3, 2);
  m.toggle_selected("/s/1.png");
  Effects one = m.delete_one("/s/1.png");
  EXPECT_EQ(one.delete_paths, std::vector<Path>{"/s/1.png"});
  EXPECT_EQ(m.entries.size(), 2u);
  EXPECT_TRUE(m.selected.empty());
  EXPECT_EQ(one.schedule_check, m.generation);

  m.toggle_selected("/s/0.png");
  m.toggle_selected("/s/p1.png");  // selected while still pending
  m.delete_selected();
  const Effects both = m.delete_selected();
  EXPECT_EQ(both.delete_paths.size(), 2u);
  ASSERT_EQ(m.entries.size(), 1u);
  EXPECT_EQ(m.entries[0].path, "/s/2.png");
  ASSERT_EQ(m.pending.size(), 1u);
  EXPECT_EQ(m.pending[0].path, "/s/p0.png");
  EXPECT_TRUE(m.selected.empty());
}

// A library read that ran before a deletion finished does not bring its rows back.
TEST(HistoryDeletion, ReadsRacingADeletionSkipItsPaths) {
  Model m = with(3, 0);
  const Effects del = m.delete_one("/s/0.png");
  const Effects reload = m.reload();
  std::vector<HistoryEntry> stale{entry("/s/0.png"), entry("/s/1.png")};
  m.first_page_landed(*reload.load_first_page, stale, {shot("/s/0.png")});
  ASSERT_EQ(m.entries.size(), 1u);
  EXPECT_EQ(m.entries[0].path, "/s/1.png");
  EXPECT_TRUE(m.pending.empty());
  m.deletion_done(del.delete_paths);
  EXPECT_TRUE(m.deleting.empty());
}

TEST(HistoryPaging, NearTheEndLoadsTheNextPage) {
  Model m = with(10, 15);
  struct Case {
    double scrolled, room;
    bool loads;
  };
  const Case cases[] = {
      {0, 500, false}, {379, 500, false}, {380, 500, true},  {0, 120, true},
      {0, 0, true},    {0, -5, true},     {-50, 500, false},
  };
  for (const Case& c : cases) {
    Model copy = m;
    const Effects fx = copy.load_more_if_near_end({c.scrolled, c.room});
    EXPECT_EQ(!fx.next_page.empty(), c.loads) << c.scrolled << " of " << c.room;
    EXPECT_EQ(copy.loading_more, c.loads);
  }
  Effects first = m.load_more_if_near_end({0, 0});
  ASSERT_EQ(first.next_page.size(), 10u);
  EXPECT_EQ(first.next_page[0].path, "/s/p0.png");
  // Nothing more while a page is on its way.
  EXPECT_TRUE(m.load_more_if_near_end({0, 0}).next_page.empty());
  std::vector<HistoryEntry> built;
  for (const ShotEntry& e : first.next_page) built.push_back(entry(e.path.string()));
  const Effects landed = m.next_page_landed(first.page_generation, built);
  EXPECT_EQ(m.entries.size(), 20u);
  EXPECT_EQ(m.pending.size(), 5u);
  EXPECT_FALSE(m.loading_more);
  EXPECT_EQ(landed.thumbnails.size(), 10u);
  EXPECT_EQ(landed.schedule_check, m.generation);
  EXPECT_EQ(m.load_more_if_near_end({0, 0}).next_page.size(), 5u);
}

// A reload decodes only the thumbnails of new or rewritten files; the rest keep theirs.
TEST(HistoryPaging, AReloadDecodesOnlyNewOrRewrittenThumbnails) {
  Model m;
  const Effects start = m.start();
  std::vector<HistoryEntry> built;
  for (const char* path : {"/s/a.png", "/s/b.png", "/s/c.png"}) {
    built.push_back(entry(path));
    built.back().modified = 100;
  }
  EXPECT_EQ(m.first_page_landed(*start.load_first_page, built, {}).thumbnails.size(), 3u);
  auto picture = std::make_shared<const RenderImage>();
  for (const char* path : {"/s/a.png", "/s/b.png"})
    m.thumbnail_landed(m.generation, path, picture);  // c.png failed: none

  const Effects again = m.reload();
  std::vector<HistoryEntry> next{entry("/s/new.png"), entry("/s/a.png"), entry("/s/b.png"),
                                 entry("/s/c.png")};
  next[0].modified = 200;
  next[1].modified = 100;  // unchanged
  next[2].modified = 150;  // written again since
  next[3].modified = 100;  // unchanged, without a picture
  const Effects landed = m.first_page_landed(*again.load_first_page, next, {});
  EXPECT_EQ(landed.thumbnails, (std::vector<Path>{"/s/new.png", "/s/b.png", "/s/c.png"}));
  ASSERT_EQ(m.entries.size(), 4u);
  EXPECT_FALSE(m.entries[0].thumbnail);
  EXPECT_EQ(m.entries[1].thumbnail, picture);
  EXPECT_EQ(m.entries[2].thumbnail, picture);  // shown until its new picture lands
  EXPECT_FALSE(m.entries[3].thumbnail);
}

// A save with the window open inserts the new shot's row on top: the rows below keep their
// pictures, the selection, the pages loaded and the entries still waiting; only the new picture is
// decoded.
TEST(HistoryRefresh, ANewShotInsertsItsRowAndKeepsTheRest) {
  Model m = with(10, 5);  // rows /s/0..9, waiting /s/p0..4
  auto picture = std::make_shared<const RenderImage>();
  for (const HistoryEntry& e : m.entries) m.thumbnail_landed(m.generation, e.path, picture);
  m.toggle_selected("/s/3.png");
  const uint64_t gen = m.generation;

  const Effects fx = m.refresh();
  ASSERT_TRUE(fx.read_changes);
  EXPECT_EQ(*fx.read_changes, gen);
  EXPECT_FALSE(fx.load_first_page);
  EXPECT_EQ(m.generation, gen);  // pictures of this generation still land

  std::vector<ShotEntry> all{shot("/s/new.png")};
  for (const HistoryEntry& e : m.entries) all.push_back(shot(e.path.string()));
  for (const ShotEntry& e : m.pending) all.push_back(e);
  const Effects landed = m.changes_landed(gen, all, {entry("/s/new.png")}, {});
  EXPECT_EQ(landed.thumbnails, (std::vector<Path>{"/s/new.png"}));
  EXPECT_TRUE(landed.notify);
  ASSERT_EQ(m.entries.size(), 11u);
  EXPECT_EQ(m.entries[0].path, "/s/new.png");
  EXPECT_FALSE(m.entries[0].thumbnail);
  for (size_t i = 1; i < m.entries.size(); ++i) {
    EXPECT_EQ(m.entries[i].path, "/s/" + std::to_string(i - 1) + ".png");
    EXPECT_EQ(m.entries[i].thumbnail, picture);
  }
  EXPECT_TRUE(m.selected.contains("/s/3.png"));
  EXPECT_EQ(m.pending.size(), 5u);
  EXPECT_FALSE(m.loading);

  // The same change read twice (two refreshes under way) inserts the row once.
  m.changes_landed(gen, all, {entry("/s/new.png")}, {});
  EXPECT_EQ(m.entries.size(), 11u);
}

// The library changed elsewhere: rows and waiting entries whose files are gone leave (with their
// selection and a delete confirmation), a file written again decodes its picture anew and shows
// the old one meanwhile, and an answer of an older generation is dropped.
TEST(HistoryRefresh, GoneAndRewrittenFilesFollowTheLibrary) {
  Model m = with(4, 2);  // rows /s/0..3, waiting /s/p0, /s/p1
  auto picture = std::make_shared<const RenderImage>();
  for (const HistoryEntry& e : m.entries) m.thumbnail_landed(m.generation, e.path, picture);
  m.toggle_selected("/s/1.png");
  m.toggle_selected("/s/2.png");
  m.arm_delete_one("/s/1.png");
  const uint64_t gen = *m.refresh().read_changes;

  HistoryEntry again = entry("/s/2.png");
  again.modified = 500;
  const std::vector<ShotEntry> all{shot("/s/0.png"), shot("/s/2.png"), shot("/s/3.png"),
                                   shot("/s/p1.png")};
  const Effects fx = m.changes_landed(gen, all, {}, {again});
  EXPECT_EQ(fx.thumbnails, (std::vector<Path>{"/s/2.png"}));
  ASSERT_EQ(m.entries.size(), 3u);
  EXPECT_EQ(m.entries[0].path, "/s/0.png");
  EXPECT_EQ(m.entries[1].path, "/s/2.png");
  EXPECT_EQ(m.entries[1].modified, 500);
  EXPECT_EQ(m.entries[1].thumbnail, picture);  // until the new one lands
  EXPECT_EQ(m.entries[2].path, "/s/3.png");
  ASSERT_EQ(m.pending.size(), 1u);
  EXPECT_EQ(m.pending[0].path, "/s/p1.png");
  EXPECT_FALSE(m.selected.contains("/s/1.png"));
  EXPECT_TRUE(m.selected.contains("/s/2.png"));
  EXPECT_EQ(m.confirm, HistoryConfirm::none());

  m.reload();
  EXPECT_FALSE(m.changes_landed(gen, {}, {}, {}).notify);
  EXPECT_EQ(m.entries.size(), 3u);
}

// Before the first page has landed there are no rows to keep: a refresh reads the page again.
TEST(HistoryRefresh, BeforeTheFirstPageItIsAReload) {
  Model m;
  const uint64_t first = *m.start().load_first_page;
  const Effects fx = m.refresh();
  EXPECT_FALSE(fx.read_changes);
  ASSERT_TRUE(fx.load_first_page);
  EXPECT_GT(*fx.load_first_page, first);
}

TEST(HistoryPaging, AnOlderGenerationIsDropped) {
  Model m = with(10, 5);
  const uint64_t old = m.generation;
  const Effects page = m.load_more_if_near_end({0, 0});
  m.reload();
  EXPECT_TRUE(m.entries.size() == 10 && !m.loading);  // the rows stay while the read runs
  std::vector<HistoryEntry> built{entry("/s/p0.png")};
  EXPECT_FALSE(m.next_page_landed(page.page_generation, built).notify);
  EXPECT_FALSE(m.first_page_landed(old, {}, {}).notify);
  EXPECT_FALSE(m.scheduled_check(old, {0, 0}).notify);
  EXPECT_FALSE(m.thumbnail_landed(old, "/s/0.png", nullptr).notify);
  EXPECT_EQ(m.entries.size(), 10u);
}

TEST(HistoryPaging, ReloadKeepsOnlySelectionsStillListed) {
  Model m = with(3, 0);
  const Effects reload = m.reload();
  EXPECT_TRUE(m.selected.empty());
  // Chosen on the old rows while the new read runs.
  m.toggle_selected("/s/0.png");
  m.toggle_selected("/s/2.png");
  m.toggle_selected("/s/gone.png");
  m.first_page_landed(*reload.load_first_page, {entry("/s/0.png")}, {shot("/s/2.png")});
  EXPECT_EQ(m.selected.size(), 2u);
  EXPECT_FALSE(m.selected.contains("/s/gone.png"));
}

TEST(HistorySpinner, TicksWhileSomethingLoads) {
  Model m;
  EXPECT_TRUE(m.start().start_spinner);
  EXPECT_FALSE(m.ensure_spinner().start_spinner);
  EXPECT_TRUE(m.spinner_tick());
  EXPECT_NEAR(m.spinner_phase, 1.0f / 14.0f, 1e-6);
  for (int i = 0; i < 13; ++i) m.spinner_tick();
  EXPECT_LT(m.spinner_phase, 0.01f);
  m.loading = false;
  EXPECT_FALSE(m.spinner_tick());
  EXPECT_FALSE(m.spinner_running);
  EXPECT_TRUE(m.begin_opening().start_spinner);
}

TEST(HistoryNames, NamesAndRowIds) {
  EXPECT_EQ(entry_name("/s/shot 1.png"), "shot 1.png");
  EXPECT_EQ(entry_name(std::string("/s/\xff\xfe.png")), "shot.png");
  EXPECT_EQ(entry_name("/"), "shot.png");
  std::vector<HistoryEntry> entries{entry(std::string("/s/\xff.png")), entry("/s/a.png"),
                                    entry(std::string("/s/\xfe.png")),
                                    entry(std::string("/t/\xfd.png"))};
  EXPECT_EQ(row_keys(entries),
            (std::vector<std::string>{"shot.png", "a.png", "shot.png-2", "shot.png-3"}));
}

TEST(HistoryLook, PartsFollowTheState) {
  Model loading;
  loading.start();
  WindowLook l = window_look(loading);
  EXPECT_EQ(l.body, WindowLook::Body::Loading);
  EXPECT_FALSE(l.clear_button);

  Model empty = with(0, 0);
  empty.selected.insert("/s/0.png");
  empty.confirm = HistoryConfirm::clear_all();
  l = window_look(empty);
  EXPECT_EQ(l.body, WindowLook::Body::Empty);
  EXPECT_FALSE(l.clear_button);
  EXPECT_FALSE(l.selection_bar);
  EXPECT_FALSE(l.delete_button);

  Model m = with(3, 0);
  l = window_look(m);
  EXPECT_TRUE(l.clear_button && l.selection_bar && !l.delete_button);
  EXPECT_EQ(l.select_key, "shot-history-select-all");
  m.arm_delete_one("/s/0.png");
  l = window_look(m);
  EXPECT_FALSE(l.clear_danger || l.delete_danger);
  m.toggle_selected("/s/1.png");
  m.delete_selected();
  l = window_look(m);
  EXPECT_TRUE(l.delete_button && l.delete_danger);
  EXPECT_EQ(l.delete_key, "shot-history-delete-confirm");
  EXPECT_EQ(l.select_key, "shot-history-selected");
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::history
