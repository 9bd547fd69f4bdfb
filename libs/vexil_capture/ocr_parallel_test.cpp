// Text recognition split over the worker pool against the whole page on one thread, on images
// drawn by the test with the real engines.
#include "vexil_capture/ocr_parallel.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_openmp.h"
#include "vexil_capture/ocr_store.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::ocr_parallel {
namespace {

using testing::Canvas;
using testing::draw_text;

constexpr std::array<uint8_t, 4> WHITE = {255, 255, 255, 255};
constexpr std::array<uint8_t, 4> INK = {30, 30, 30, 255};

const char* const PARAGRAPH[] = {
    "Screenshots keep their history in the picture folder, newest first.",
    "A capture of one window leaves the desktop behind it out of the shot.",
    "Recordings save the pointer path and every click beside the movie.",
    "Text recognition copies the words of a shot to the clipboard at once.",
};

// Three paragraphs of four lines, 20 px text on a white page.
Canvas paragraphs() {
  Canvas c = Canvas::filled(1280, 720, WHITE);
  int y = 60;
  for (int p = 0; p < 3; ++p) {
    for (const char* line : PARAGRAPH) {
      draw_text(c, line, 40, y, 20, INK);
      y += 32;
    }
    y += 40;
  }
  return c;
}

// Two columns of short lines side by side under a title.
Canvas two_columns() {
  Canvas c = Canvas::filled(1200, 700, WHITE);
  draw_text(c, "Capture settings and history", 40, 50, 26, INK);
  const char* left[] = {"Save to the picture folder", "Copy the shot after capture",
                        "Play a sound when done",     "Show the pointer in shots",
                        "Keep the last area",         "Hide desktop icons"};
  const char* right[] = {"Format PNG or JPEG", "Quality ninety percent", "Scale to one times",
                         "Round the corners",  "Add a soft shadow",      "Open the editor"};
  for (int i = 0; i < 6; ++i) {
    draw_text(c, left[i], 40, 130 + i * 70, 20, INK);
    draw_text(c, right[i], 660, 130 + i * 70, 20, INK);
  }
  return c;
}

// Latin and Chinese text on one line and around it.
Canvas mixed_scripts() {
  Canvas c = Canvas::filled(900, 500, WHITE);
  const auto zenhei = testing::TestFont::WenQuanYiZenHei;
  draw_text(c, "Glimmet 截图工具 2026", 40, 80, 32, INK, zenhei);
  draw_text(c, "Window capture and 文字识别 in one step", 40, 200, 28, INK, zenhei);
  draw_text(c, "历史记录 history of shots", 40, 320, 28, INK, zenhei);
  return c;
}

void expect_same_layout(const Canvas& c, const char* name) {
  const auto single = recognize_layout_with(c.bgra, c.width, c.height, {Path::Single, {}});
  const uint64_t in_place_before = ocr_openmp::regions_run_in_place();
  const auto parallel = recognize_layout_with(c.bgra, c.width, c.height, {Path::Parallel, {}});
  EXPECT_GT(ocr_openmp::regions_run_in_place(), in_place_before) << name;
  ASSERT_TRUE(single.ok()) << name << ": " << single.error().message();
  ASSERT_TRUE(parallel.ok()) << name << ": " << parallel.error().message();
  ASSERT_FALSE(single->lines.empty()) << name;
  ASSERT_EQ(single->lines.size(), parallel->lines.size()) << name << "\n--- single\n"
                                                          << single->text() << "\n--- parallel\n"
                                                          << parallel->text();
  for (std::size_t i = 0; i < single->lines.size(); ++i) {
    const OcrLine& a = single->lines[i];
    const OcrLine& b = parallel->lines[i];
    EXPECT_EQ(a.text, b.text) << name << " line " << i;
    // Both read the line's box from the same recognised glyphs.
    EXPECT_NEAR(a.x, b.x, 1) << name << " line " << i;
    EXPECT_NEAR(a.y, b.y, 1) << name << " line " << i;
    EXPECT_NEAR(a.width, b.width, 1) << name << " line " << i;
    EXPECT_NEAR(a.height, b.height, 1) << name << " line " << i;
  }
}

// A page read whole on the calling thread runs the engine's parallel regions in place, whatever
// teams the thread was set to ask for, and the thread's setting comes back afterwards.
TEST(OcrParallel, ASmallPageRunsItsRegionsInPlace) {
  Canvas c = Canvas::filled(335, 34, WHITE);
  draw_text(c, "The quick brown fox jumps over 12345", 4, 24, 15, INK);
  using SetThreads = void (*)(int);
  using GetThreads = int (*)();
  const auto set_threads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  const auto get_threads = reinterpret_cast<GetThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
  ASSERT_TRUE(set_threads != nullptr && get_threads != nullptr)
      << "Tesseract's OpenMP runtime is not in the process";
  std::string text;
  uint64_t in_place = 0;
  int threads_after = 0;
  std::thread([&] {
    set_threads(4);
    const uint64_t before = ocr_openmp::regions_run_in_place();
    const auto read = recognize_layout_with(c.bgra, c.width, c.height, {Path::Single, {}});
    in_place = ocr_openmp::regions_run_in_place() - before;
    if (read.ok()) text = read->text();
    threads_after = get_threads();
  }).join();
  EXPECT_EQ(text, "The quick brown fox jumps over 12345");
  EXPECT_GT(in_place, 100u) << "every time step of the line's layers, in place";
  EXPECT_EQ(threads_after, 4);
}

// The split pass against the whole page: a suite of its own, so that its long recognitions run
// beside the others' rather than after them.
TEST(OcrParallelLayout, SameLinesTextsAndRectanglesAsTheWholePage) {
  expect_same_layout(paragraphs(), "paragraphs");
  expect_same_layout(two_columns(), "two columns");
  expect_same_layout(mixed_scripts(), "mixed scripts");
}

// A 1920 × 1080 screen of two columns of known text; `truth` receives the text.
Canvas two_column_screen(std::string& truth) {
  Canvas c = Canvas::filled(1920, 1080, WHITE);
  uint32_t seed = 11;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const char* words[] = {"capture", "window", "history", "settings", "record", "shot",
                         "folder",  "pixels", "format",  "screen",   "text",   "copy"};
  // Both columns' lines at one height make one line of the result, left column first.
  for (int y = 60; y < 1060; y += 28) {
    if (!truth.empty()) truth += '\n';
    for (int column : {40, 980}) {
      std::string line;
      for (int w = 0; w < 8; ++w) {
        if (w) line += ' ';
        line += words[next() % 12];
      }
      draw_text(c, line, column, y, 17, INK);
      if (column != 40) truth += ' ';
      truth += line;
    }
  }
  return c;
}

// The layout as the line runs see it: each block's lines in order, the blocks by their first
// line (the numbering of the blocks does not matter to the runs).
std::vector<std::vector<ocr_bands::Box>> blocks_of(const std::vector<ocr_bands::Line>& lines) {
  std::map<int, std::vector<ocr_bands::Box>> by_block;
  for (const auto& l : lines) by_block[l.block].push_back(l.box);
  std::vector<std::vector<ocr_bands::Box>> blocks;
  for (auto& [block, boxes] : by_block) blocks.push_back(std::move(boxes));
  std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
    return std::pair(a.front().top, a.front().left) < std::pair(b.front().top, b.front().left);
  });
  return blocks;
}

std::string describe(const std::vector<std::vector<ocr_bands::Box>>& blocks) {
  std::string out;
  for (const auto& block : blocks) {
    for (const auto& box : block) {
      out += std::to_string(box.left) + "," + std::to_string(box.top) + " - " +
             std::to_string(box.right) + "," + std::to_string(box.bottom) + "\n";
    }
    out += "\n";
  }
  return out;
}

TEST(OcrParallelLayout, BandedLayoutFindsTheLinesAndBlocksOfTheWholePage) {
  struct Case {
    const char* name;
    Canvas page;
  };
  std::string truth;
  // Full screens, tall enough to be split.
  // The benchmark's screen and two more with other words: a title bar, a sidebar of labels and two
  // columns of 15 px lines 24 px apart, so that the cut between the bands runs through or close to
  // lines of all three.
  const Case cases[] = {{"text screen", testing::text_screen(7)},
                        {"text screen 2", testing::text_screen(21)},
                        {"text screen 3", testing::text_screen(99)},
                        {"two column screen", two_column_screen(truth)}};
  for (const Case& c : cases) {
    const auto whole = layout_lines(c.page.bgra, c.page.width, c.page.height, 1);
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error().message();
    ASSERT_FALSE(whole->empty()) << c.name;
    const auto expected = blocks_of(*whole);
    {
      SCOPED_TRACE(c.name);
      const auto banded = layout_lines(c.page.bgra, c.page.width, c.page.height, LAYOUT_BANDS);
      ASSERT_TRUE(banded.ok()) << banded.error().message();
      const auto got = blocks_of(*banded);
      // A band's own threshold may move an edge by a pixel.
      auto same_box = [](const ocr_bands::Box& a, const ocr_bands::Box& b) {
        return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
               std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
      };
      auto same_block = [&](const auto& a, const auto& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_box);
      };
      const bool same =
          std::equal(expected.begin(), expected.end(), got.begin(), got.end(), same_block);
      EXPECT_TRUE(same) << "--- whole\n" << describe(expected) << "--- banded\n" << describe(got);
    }
  }
}

TEST(OcrParallel, MixedScriptsReadBack) {
  const Canvas c = mixed_scripts();
  const auto layout = recognize_layout_with(c.bgra, c.width, c.height, {Path::Parallel, {}});
  ASSERT_TRUE(layout.ok()) << layout.error().message();
  ASSERT_EQ(layout->lines.size(), 3u) << layout->text();
  EXPECT_NE(layout->lines[0].text.find("截图工具"), std::string::npos) << layout->lines[0].text;
  EXPECT_NE(layout->lines[0].text.find("2026"), std::string::npos) << layout->lines[0].text;
}

// Chinese is read with both scripts' models, the reading script's first: its engines stay, and of
// the other script's one at most waits for the next page, so the large engines of both are never
// held side by side in numbers.
TEST(OcrParallel, AChangeOfScriptKeepsOneEngineOfTheOther) {
  using ocr_engine::ChineseScript;
  const auto before = ocr_engine::reading_script();
  const Canvas c = mixed_scripts();
  for (const auto script : {ChineseScript::Traditional, ChineseScript::Simplified}) {
    ocr_engine::set_reading_script(script);
    const auto layout = recognize_layout_with(c.bgra, c.width, c.height, {Path::Parallel, {}});
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    const char* other = ocr_engine::fixed_languages(script == ChineseScript::Simplified
                                                        ? ChineseScript::Traditional
                                                        : ChineseScript::Simplified);
    EXPECT_GE(ocr_store::held(ocr_engine::fixed_languages(script)), 1u);
    EXPECT_LE(ocr_store::held(other), 1u) << other;
    EXPECT_LE(warm_worker_engines(), worker_count() + 1);
  }
  ocr_engine::set_reading_script(before);
}

TEST(OcrParallel, SmallImagesTakeTheSingleThreadedPath) {
  EXPECT_EQ(automatic_path(600, 100), Path::Single);  // a one-line selection
  if (worker_count() > 1) {
    EXPECT_EQ(automatic_path(1920, 1080), Path::Parallel);
    EXPECT_EQ(automatic_path(1280, 720), Path::Parallel);
  } else {
    EXPECT_EQ(automatic_path(1920, 1080), Path::Single);
  }
  EXPECT_GE(worker_count(), 1u);
  EXPECT_LE(worker_count(), 8u);
}

TEST(OcrParallel, AFailingRunEngineGivesTheFallbackPassNotAPartialResult) {
  const Canvas c = paragraphs();
  // Every engine of the fixed languages after the one that found the layout fails to load: the
  // split pass fails whole, and the English pass reads the page instead.
  std::atomic<int> fixed_uses{0};
  Options failing{Path::Parallel, [&](int, const char* languages) {
                    return std::strcmp(languages, "eng") != 0 && fixed_uses++ > 0;
                  }};
  const auto split = recognize_layout_with(c.bgra, c.width, c.height, failing);
  Options english_only{
      Path::Single, [](int, const char* languages) { return std::strcmp(languages, "eng") != 0; }};
  const auto english = recognize_layout_with(c.bgra, c.width, c.height, english_only);
  ASSERT_TRUE(split.ok()) << split.error().message();
  ASSERT_TRUE(english.ok()) << english.error().message();
  EXPECT_GT(fixed_uses.load(), 1);
  EXPECT_EQ(split->lines, english->lines);
  EXPECT_EQ(split->lines.size(), 12u) << split->text();

  // With no engine at all, the error is the English pass's load error, as on one thread.
  Options none{Path::Parallel, [](int, const char*) { return true; }};
  const auto failed = recognize_layout_with(c.bgra, c.width, c.height, none);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(),
            "encoder error: OCR failed: cannot load the Tesseract language data eng");
}

TEST(OcrParallel, CharacterErrorRateOfAFullScreenIsNoWorse) {
  std::string truth;
  const Canvas c = two_column_screen(truth);
  auto cer = [&](Path path) {
    const auto layout = recognize_layout_with(c.bgra, c.width, c.height, {path, {}});
    EXPECT_TRUE(layout.ok());
    if (!layout.ok()) return 1.0;
    const auto expected = vexil_core::utf8::code_points(truth);
    const auto got = vexil_core::utf8::code_points(layout->text());
    return double(vexil_core::utf8::edit_distance(expected, got)) / double(expected.size());
  };
  const double single = cer(Path::Single);
  const double parallel = cer(Path::Parallel);
  RecordProperty("cer_single", std::to_string(single));
  RecordProperty("cer_parallel", std::to_string(parallel));
  std::printf("character error rate: single %.5f, parallel %.5f\n", single, parallel);
  EXPECT_LE(parallel, single);
  EXPECT_LT(single, 0.02);
}

TEST(OcrParallel, EnginesFollowTheProcessorsAndTheMemory) {
  struct Case {
    unsigned processors;
    uint64_t available_mib;
    unsigned engines;
  };
  const Case cases[] = {
      {8, 20000, 3},  // the budget of 400 MiB holds three engines of 128 MiB
      {2, 20000, 2},  // one engine per processor
      {1, 20000, 1}, {64, 1u << 20, 3}, {8, 1024, 2},  // a quarter of 1 GiB holds two
      {8, 600, 1},                                     // a quarter holds one
      {8, 400, 1},                                     // a quarter holds none: still one
      {8, 0, 1},     {0, 20000, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_count(c.processors, c.available_mib), c.engines)
        << c.processors << " processors, " << c.available_mib << " MiB";
  }
  EXPECT_LE(uint64_t{engine_count(8, 1u << 20)} * ENGINE_MIB, ENGINES_BUDGET_MIB);
  EXPECT_GE(worker_count(), 1u);
  EXPECT_LE(uint64_t{worker_count()} * ENGINE_MIB, std::max(ENGINES_BUDGET_MIB, ENGINE_MIB));
}

TEST(OcrParallel, IdleEnginesAreReleasedAfterAMinuteWithoutRecognition) {
  using namespace std::chrono_literals;
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> seconds{0};
  set_idle_clock([&] { return start + std::chrono::seconds(seconds.load()); });
  const Canvas c = paragraphs();
  auto recognise = [&] {
    const auto layout = recognize_layout_with(c.bgra, c.width, c.height, {Path::Parallel, {}});
    ASSERT_TRUE(layout.ok()) << layout.error().message();
    EXPECT_EQ(layout->lines.size(), 12u);
  };

  recognise();
  const unsigned held = warm_worker_engines();
  EXPECT_GE(held, 1u);
  // Never more engines than read a page at once, however often and on which threads, and one
  // of the other Chinese script that an earlier page of Chinese was read with too.
  EXPECT_LE(held, worker_count() + 1);
  seconds = 59;
  release_idle_engines();
  EXPECT_EQ(warm_worker_engines(), held) << "released before a minute";

  // A recognition at 59 s counts as use: the minute starts again.
  recognise();
  seconds = 118;
  release_idle_engines();
  EXPECT_GE(warm_worker_engines(), 1u);
  seconds = 119;
  release_idle_engines();
  EXPECT_EQ(warm_worker_engines(), 0u);

  // Released engines are loaded again on the next recognition.
  recognise();
  EXPECT_GE(warm_worker_engines(), 1u);
  set_idle_clock({});
}

}  // namespace
}  // namespace vexil_capture::ocr_parallel
