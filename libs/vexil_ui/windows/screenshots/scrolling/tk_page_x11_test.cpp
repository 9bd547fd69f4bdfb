// Scrolling captures of a real page: a Tk text window (wish) of numbered lines on white (short, or
// long lines of prose that fill the width), read only and without a process id, plain or with a
// status line at its bottom and a scroll bar at its right, captured by the program itself from a
// URL command, by itself and with bursts of wheel clicks then Done, with the window's area or a
// selection reaching past its bottom edge. The saved shot, read back by the program's own text
// recognition, must hold every line from the first to the last exactly once and in order, and the
// parts that do not scroll at most once: the status line once at the bottom, the scroll bar not at
// all, a list beside the page once beside its first screen. A page of identical lines gives no clue
// where a join lies: the run stitches it whole or says that it lost the page, never a shorter page
// as a success. A second window counts the wheel clicks that reach it while the pointer is moved
// onto it during a run: none may. A user who clicks into the page and then moves to Stop as a hand
// does stops the run with one click, and the page receives none.
#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vexil_capture/ocr_engine.h"
#include "vexil_capture/ocr_layout.h"
#include "vexil_capture/still.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/fs.h"
#include "vexil_core/testing/poll.h"
#include "vexil_core/testing/servers.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/scrolling_bar.h"
#include "vexil_ui/testing/x11_windows.h"

namespace tk_page_x11 {
namespace {

using namespace std::chrono_literals;

namespace vt = vexil_ui::testing;
using vexil_capture::testing::X11Fixture;
using vexil_capture::testing::XTestInput;

constexpr int kPageW = 600, kPageH = 800;
constexpr const char* kTitle = "tk page";

// A text widget filling its window: `count` lines, "1", "2", ... ("numbers"), the number then a
// line of prose running past the right edge ("long", or "serif" in a serif face; the prose starts
// right of the columns the numbers are read from), or "same line" each ("same"), or the long lines
// beside a list of names that fills its pane in a paned window ("panes"); under a status
// line and beside a scroll bar when asked; its line pitch and size written to a file once it is
// filled, and the clicks it receives counted in another.
constexpr const char* kPageScript = R"tcl(
lassign $argv count kind metrics status bar
wm title . "tk page"
wm geometry . 600x800+100+100
set f {{DejaVu Sans Mono} 14}
if {$kind eq "serif"} { set f {{DejaVu Serif} 14} }
set sentences {
  "the quick brown fox jumps over the lazy dog while the band plays on"
  "pack my box with five dozen liquor jugs before the train leaves town"
  "how vexingly quick daft zebras jump across the wide and windy plain"
  "sphinx of black quartz, judge my vow; the court is now in session"
  "a wizard's job is to vex chumps quickly in fog, or so they say here"
}
if {$status} {
  frame .status -height 24 -background #d8d8d8
  pack propagate .status 0
  label .status.text -text "Ready - read only - plain text" -background #d8d8d8
  pack .status.text -side right -padx 8
  pack .status -side bottom -fill x
}
text .t -font $f -background white -foreground black -borderwidth 0 -highlightthickness 0 \
    -wrap none
if {$bar} {
  scrollbar .bar -orient vertical -command {.t yview}
  .t configure -yscrollcommand {.bar set}
  pack .bar -side right -fill y
}
if {$kind eq "panes"} {
  panedwindow .p -orient horizontal -sashwidth 6 -background #c0c0c0
  listbox .names -width 10 -borderwidth 0 -highlightthickness 0 -background white
  foreach name {Ada Brook Cyril Dana Ezra Fay Gus Hana} {
    for {set n 1} {$n <= 6} {incr n} { .names insert end "$name $n" }
  }
  .p add .names .t
  # Panes made before their paned window lie under it: above it again.
  raise .names
  raise .t
  pack .p -fill both -expand 1
} else {
  pack .t -fill both -expand 1
}
if {$kind eq "serif"} { .t configure -tabs {120} }
for {set i 1} {$i <= $count} {incr i} {
  if {$i > 1} { .t insert end "\n" }
  if {$kind eq "same"} {
    .t insert end "same line"
  } elseif {$kind eq "serif"} {
    set prose [lindex $sentences [expr {$i % [llength $sentences]}]]
    .t insert end "$i\t$prose $prose"
  } elseif {$kind eq "long" || $kind eq "panes"} {
    set prose [lindex $sentences [expr {$i % [llength $sentences]}]]
    .t insert end "[format %-5s $i]    $prose $prose"
  } else {
    .t insert end $i
  }
}
.t configure -state disabled
# Every click that reaches the page, counted in a file beside the metrics.
set clicks 0
proc click_seen {} {
  global clicks metrics
  incr clicks
  set f [open $metrics.clicks.tmp w]
  puts $f $clicks
  close $f
  file rename -force $metrics.clicks.tmp $metrics.clicks
}
foreach button {1 2 3} { bind all <ButtonPress-$button> click_seen }
update
set out [open $metrics.tmp w]
puts $out "[font metrics $f -linespace] [winfo height .t] [winfo width .t]"
close $out
file rename -force $metrics.tmp $metrics
)tcl";

// A window beside the page that counts the wheel clicks it receives, in a file.
constexpr const char* kCounterScript = R"tcl(
lassign $argv out
wm title . "wheel counter"
wm geometry . 300x300+780+100
frame .f -background #88aa88 -width 300 -height 300
pack .f -fill both -expand 1
set n 0
proc save {} {
  global n out
  set f [open $out.tmp w]
  puts $f $n
  close $f
  file rename -force $out.tmp $out
}
proc count {} { global n; incr n; save }
bind all <Button-4> count
bind all <Button-5> count
bind all <MouseWheel> count
save
)tcl";

// The status line's colour.
constexpr QRgb kStatusGrey = qRgb(0xd8, 0xd8, 0xd8);

using vexil_core::testing::poll_until;

// The line numbers the program's own recogniser reads in the left columns of a shot of the page,
// top to bottom, -1 for a line without a digit read. Read as blocks of text in bands cut at blank
// rows, so that no line is split between two bands.
std::vector<long> read_numbers(const QImage& shot) {
  namespace ol = vexil_capture::ocr_layout;
  constexpr int kColumns = 96, kBand = 1000, kMargin = 16;
  static vexil_capture::ocr_engine::TextEngine engine("eng");
  const QImage image = shot.convertToFormat(QImage::Format_RGB32);
  const auto blank = [&](int y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < kColumns; ++x)
      if (qGray(row[x]) < 200) return false;
    return true;
  };
  std::vector<long> numbers;
  for (int top = 0; top < image.height();) {
    int bottom = std::min(image.height(), top + kBand);
    while (bottom < image.height() && bottom > top + kBand / 2 && !blank(bottom)) --bottom;
    QImage band(kColumns + 2 * kMargin, bottom - top + 2 * kMargin, QImage::Format_RGB32);
    band.fill(Qt::white);
    for (int y = top; y < bottom; ++y)
      std::memcpy(band.scanLine(y - top + kMargin) + kMargin * 4, image.constScanLine(y),
                  size_t(kColumns) * 4);
    const auto prepared =
        ol::prepare(std::span<const uint8_t>(band.constBits(), size_t(band.sizeInBytes())),
                    uint32_t(band.width()), uint32_t(band.height()), ol::Channels::Rgba);
    auto seen = engine.recognize_block(prepared, {0, 0, int(prepared.width), int(prepared.height)});
    EXPECT_TRUE(seen) << (seen ? "" : seen.error());
    if (!seen) return numbers;
    for (const auto& line : ol::text_lines(prepared, std::move(*seen)).lines) {
      std::string digits;
      for (char c : line.text)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      numbers.push_back(digits.empty() ? -1 : std::stol(digits.substr(0, 9)));
    }
    top = bottom;
  }
  return numbers;
}

// Whether `number` may be a slip of the recogniser reading `line`: one digit read wrong (the
// font's dotted zero may come back as an 8), or no digit read at all.
bool slip(long number, long line) {
  if (number < 0) return true;
  const std::string got = std::to_string(number), want = std::to_string(line);
  if (got.size() != want.size()) return false;
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
  return differ <= 1;
}

// Where the numbers read are not 1, 2, ...: the first few, for the message; empty when every line
// is there once and in order. A slip of the recogniser is let pass where the next line reads
// right and at most one line in fifty slips: a line lost or repeated shifts every number after
// it, which no slip explains.
std::string numbering_faults(const std::vector<long>& numbers) {
  std::ostringstream out;
  int shown = 0;
  size_t slips = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const long line = long(i) + 1;
    if (numbers[i] == line) continue;
    const bool next_right = i + 1 == numbers.size() || numbers[i + 1] == line + 1;
    if (slip(numbers[i], line) && next_right) {
      ++slips;
      continue;
    }
    if (shown++ < 8) out << " line " << line << " read as " << numbers[i] << ";";
  }
  if (slips * 50 > numbers.size()) out << " " << slips << " lines misread;";
  return out.str();
}

class TkTextPageX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_ = X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server";
    program_.write_settings(
        "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
        (program_.root() / "shots").string() +
        "\", \"takeover_prompted\": true, \"auto_save_to_file\": true}}");
    app_ = program_.start({});
    ASSERT_GT(app_, 0);
    ASSERT_TRUE(program_.wait_for("---- app launched ----", std::chrono::seconds(10)));
  }
  void TearDown() override {
    vt::end_process(counter_);
    vt::end_process(page_);
    vt::end_process(app_);
  }

  // Opens the page and waits until it is filled and shown; false when wish cannot be started.
  bool open_page(int count, const char* kind, bool status = false, bool bar = false) {
    const auto script = program_.root() / "page.tcl";
    const auto metrics = program_.root() / "metrics";
    std::ofstream(script) << kPageScript;
    page_ = vt::spawn_program({"wish", script.string(), std::to_string(count), kind,
                               metrics.string(), status ? "1" : "0", bar ? "1" : "0"});
    if (page_ <= 0) return false;
    if (!poll_until([&] { return std::filesystem::exists(metrics); }, 10000ms)) return false;
    std::ifstream(metrics) >> pitch_ >> text_h_ >> text_w_;
    if (!poll_until([&] { return !vt::find_titled(fx_->conn(), kTitle).empty(); }, 10000ms))
      return false;
    fx_->sync_with_manager();
    const auto found = vt::find_titled(fx_->conn(), kTitle).front();
    x_ = found.x;
    y_ = found.y;
    return found.width == kPageW && found.height == kPageH;
  }
  // The window's area, or `below` rows more: a selection past its bottom edge.
  std::string url(bool autoscroll, int below = 0) const {
    return "glimmet://scrolling-capture?x=" + std::to_string(x_) + "&y=" + std::to_string(y_) +
           "&width=600&height=" + std::to_string(kPageH + below) +
           "&start=1&autoscroll=" + (autoscroll ? "1" : "0");
  }
  void hand_off(const std::string& link) const {
    const pid_t second = program_.start({link});
    ASSERT_GT(second, 0);
    vt::wait_exit(second, std::chrono::seconds(10));
  }
  std::vector<std::filesystem::path> shots() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(program_.root() / "shots", ec))
      if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
  }
  bool saved_and_listed() const {
    if (shots().empty()) return false;
    auto history = vexil_core::fs::read_file(program_.root() / "shots/.vexil-shots.json");
    return history.ok() && history->find("\"scrolling\"") != std::string::npos;
  }
  // The log lines that start with `start`.
  size_t logged(const std::string& start) const {
    size_t n = 0;
    for (const auto& line : program_.log_lines()) n += line.text.starts_with(start);
    return n;
  }
  // The saved shot holds the page's lines from the first on, each once and in order: `least` to
  // `most` of them (a line cut at the bottom may be read or not), above `fixed_bottom` rows of
  // parts that do not scroll. It is as wide as the page's own columns: `least_width` to
  // `most_width` (a plain edge of a scroll bar looks the same at every step, and may be kept).
  void expect_lines_from_the_top(size_t least, size_t most, int fixed_bottom = 0,
                                 int least_width = kPageW, int most_width = kPageW) const {
    const auto files = shots();
    ASSERT_EQ(files.size(), 1u);
    const QImage shot(QString::fromStdString(files[0].string()));
    EXPECT_GE(shot.width(), least_width);
    ASSERT_LE(shot.width(), most_width);
    const std::vector<long> numbers =
        read_numbers(shot.copy(0, 0, shot.width(), shot.height() - fixed_bottom));
    EXPECT_GE(numbers.size(), least);
    EXPECT_LE(numbers.size(), most);
    EXPECT_EQ(numbering_faults(numbers), "");
  }
  // The rows of the saved shot that show the status line: its plain grey across the left half.
  std::vector<int> status_rows() const {
    const auto files = shots();
    std::vector<int> rows;
    if (files.empty()) return rows;
    const QImage shot =
        QImage(QString::fromStdString(files[0].string())).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
      bool grey = true;
      for (int x = 0; x < shot.width() / 2 && grey; ++x) grey = shot.pixel(x, y) == kStatusGrey;
      if (grey) rows.push_back(y);
    }
    return rows;
  }
  // The status line appears once, its 24 rows just above the last `below` rows of the shot.
  void expect_status_once_at_the_bottom(int below) const {
    std::vector<int> expected;
    for (int y = shot_height() - below - 24; y < shot_height() - below; ++y) expected.push_back(y);
    EXPECT_EQ(status_rows(), expected);
  }
  int shot_height() const {
    const auto files = shots();
    return files.empty() ? 0 : QImage(QString::fromStdString(files[0].string())).height();
  }

  vt::ProgramHome program_{VEXIL_GLIMMET_EXE, {"shots"}};
  std::unique_ptr<X11Fixture> fx_;
  pid_t app_ = -1, page_ = -1, counter_ = -1;
  int x_ = 0, y_ = 0, pitch_ = 0, text_h_ = 0, text_w_ = 0;
};

TEST_F(TkTextPageX11, AnAutomaticRunGivesBackEveryLineOnceAndInOrder) {
  constexpr int kLines = 600;
  ASSERT_TRUE(open_page(kLines, "numbers")) << "wish (package tk8.6) showing the page";
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 60000ms));
  // The run scrolls to the end of the page by itself: the whole page, with the widget's pad
  // above the first line and below the last.
  EXPECT_EQ(shot_height(), kLines * pitch_ + 2);
  expect_lines_from_the_top(kLines, kLines);
}

TEST_F(TkTextPageX11, AManualRunOfBurstsOfWheelClicksThenDoneGivesBackEveryLine) {
  ASSERT_TRUE(open_page(1000, "numbers")) << "wish (package tk8.6) showing the page";
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  // The bar shows once the run holds its first frame: the wheel may turn from then on.
  ASSERT_TRUE(poll_until(
      [&] { return vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH).has_value(); },
      10s));
  input.move_pointer(x_ + kPageW / 2, y_ + kPageH / 2);
  // Bursts of four clicks as a user reads on, each a moment after the one before: at most until
  // the run joined what it shows.
  constexpr int kBursts = 30, kClicks = 4;
  for (int b = 0; b < kBursts; ++b) {
    const size_t joins = logged("scroll.session: Appended");
    for (int i = 0; i < kClicks; ++i) input.button(5);
    input.sync();
    poll_until([&] { return logged("scroll.session: Appended") > joins; }, 2000ms);
  }
  const auto done = vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH);
  ASSERT_TRUE(done) << "the Done button on the screen";
  input.move_pointer(done->first, done->second);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  // Every row the page showed (a Tk text scrolls 50 pixels a click), every line once.
  const int rows = kPageH + kBursts * kClicks * 50;
  EXPECT_EQ(shot_height(), rows);
  expect_lines_from_the_top(size_t(rows / pitch_), size_t(rows / pitch_ + 1));
}

// A page of serif prose: glyphs drawn with soft edges across the whole width. A join is placed
// where both frames agree, so no line is drawn from two frames that differ and every line reads.
TEST_F(TkTextPageX11, APageOfSerifProseGivesBackEveryLineReadably) {
  constexpr int kLines = 600;
  ASSERT_TRUE(open_page(kLines, "serif")) << "wish (package tk8.6) showing the page";
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 90000ms));
  EXPECT_EQ(shot_height(), kLines * pitch_ + 2);
  expect_lines_from_the_top(kLines, kLines);
}

// A dense page: every row of the view carries text across its whole width.
TEST_F(TkTextPageX11, ADensePageOfLongLinesGivesBackEveryLineOnceAndInOrder) {
  constexpr int kLines = 300;
  ASSERT_TRUE(open_page(kLines, "long")) << "wish (package tk8.6) showing the page";
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 60000ms));
  EXPECT_EQ(shot_height(), kLines * pitch_ + 2);
  expect_lines_from_the_top(kLines, kLines);
}

// Nothing tells one step of identical lines from another: a run that ends as a success holds the
// whole page; otherwise it says where it lost the page.
TEST_F(TkTextPageX11, IdenticalLinesComeBackWholeOrTheRunSaysItLostThePage) {
  constexpr int kLines = 400;
  ASSERT_TRUE(open_page(kLines, "same")) << "wish (package tk8.6) showing the page";
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return logged("scroll.session: auto done") > 0; }, 60000ms));
  if (logged("scroll.session: auto done reason=lost_track") > 0) {
    // And the user is told so: on the bar when nothing was added, in a toast over the shot.
    EXPECT_TRUE(poll_until(
        [&] {
          return logged("shot scroll: lost the page") > 0 ||
                 !vt::find_titled(fx_->conn(), "Vexil Shot Toast").empty();
        },
        10s));
    return;
  }
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 10000ms));
  EXPECT_EQ(shot_height(), kLines * pitch_ + 2);
}

// Pages with parts that do not scroll, captured by an automatic run: the page comes back whole,
// each line once and in order; the status line once at the bottom (under it the desktop that a
// selection past the window's bottom edge takes in, once); the scroll bar not at all.
struct FixedPartsCase {
  int lines;
  bool status, bar;
  int below;  // rows of the selection past the window's bottom edge
};

class TkTextPageFixedPartsX11 : public TkTextPageX11 {
 protected:
  void run_auto(const FixedPartsCase& c) {
    ASSERT_TRUE(open_page(c.lines, "numbers", c.status, c.bar))
        << "wish (package tk8.6) showing the page";
    hand_off(url(true, c.below));
    ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 180000ms));
    EXPECT_EQ(logged("scroll.session: auto done reason=match_not_found"), 1u);
    const int fixed = (c.status ? 24 : 0) + c.below;
    // The page once with the widget's pad above its first line and below its last, then the
    // fixed rows once.
    EXPECT_EQ(shot_height(), c.lines * pitch_ + 2 + fixed);
    expect_lines_from_the_top(size_t(c.lines), size_t(c.lines), fixed, text_w_, text_w_ + 3);
    if (c.status) expect_status_once_at_the_bottom(c.below);
  }
};

TEST_F(TkTextPageFixedPartsX11, AStatusLineAtTheBottomComesOnceBelowThePage) {
  run_auto({400, true, false, 0});
}

TEST_F(TkTextPageFixedPartsX11, ASelectionPastTheWindowsBottomEdgeGivesThePageOnce) {
  run_auto({400, true, false, 50});
}

TEST_F(TkTextPageFixedPartsX11, AScrollBarInTheAreaIsLeftOutOfALongPage) {
  run_auto({1200, false, true, 0});
}

TEST_F(TkTextPageFixedPartsX11, AScrollBarInTheAreaIsLeftOutOfAShortPage) {
  run_auto({150, true, true, 0});
}

// A list of names beside the page in a paned window, which does not scroll: the shot keeps it once,
// beside the page's first screen exactly as the window showed it, and below that only the list's
// plain ground (neither the names again nor the sash); the page beside it comes back whole.
TEST_F(TkTextPageFixedPartsX11, APanedWindowsStaticListIsKeptOnceBesideThePage) {
  constexpr int kLines = 300;
  ASSERT_TRUE(open_page(kLines, "panes")) << "wish (package tk8.6) showing the page";
  auto before = vexil_capture::capture_still(
      vexil_capture::CaptureTarget{vexil_capture::CaptureTarget::Area{x_, y_, kPageW, kPageH}});
  ASSERT_TRUE(before) << before.error().message();
  const QImage window =
      QImage(before->pixels.data(), int(before->width), int(before->height), QImage::Format_RGB32)
          .copy();
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 180000ms));
  EXPECT_EQ(logged("scroll.session: auto done reason=match_not_found"), 1u);
  const auto files = shots();
  ASSERT_EQ(files.size(), 1u);
  const QImage shot =
      QImage(QString::fromStdString(files[0].string())).convertToFormat(QImage::Format_RGB32);
  // The whole window across, but for a border column of the page's right edge.
  ASSERT_GE(shot.width(), kPageW - 3);
  ASSERT_LE(shot.width(), kPageW);
  ASSERT_GT(shot.height(), 2 * kPageH);
  // The sash: the paned window's grey, the last column of it where the page begins.
  int sash_end = -1;
  for (int x = 0; x < kPageW / 2; ++x)
    if (shot.pixel(x, kPageH / 2) == qRgb(0xc0, 0xc0, 0xc0)) sash_end = x + 1;
  ASSERT_GT(sash_end, 40) << "the sash beside the list";
  // Beside the first screen the list and the sash as the window showed them.
  int differ = 0;
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < sash_end; ++x) differ += shot.pixel(x, y) != window.pixel(x, y);
  EXPECT_EQ(differ, 0) << "pixels of the list unlike the window's";
  // Below it the list's columns are one plain colour: no names, no sash.
  const QRgb ground = shot.pixel(0, kPageH);
  int stretched = 0;
  for (int y = kPageH; y < shot.height(); ++y)
    for (int x = 0; x < sash_end; ++x) stretched += shot.pixel(x, y) != ground;
  EXPECT_EQ(stretched, 0) << "pixels of the list or sash below its first screen";
  // The page beside the list: every line once and in order.
  const std::vector<long> numbers =
      read_numbers(shot.copy(sash_end, 0, shot.width() - sash_end, shot.height()));
  EXPECT_EQ(numbers.size(), size_t(kLines));
  EXPECT_EQ(numbering_faults(numbers), "");
  // Nothing is said to be left out.
  EXPECT_EQ(logged("shot toast: A part beside the page that does not scroll"), 0u);
}

// A loose selection over a page longer than the length cap: the shot stops at the cap and still
// ends with the status line and the desktop under it, once, under the page's last whole line; it
// opens in the editor.
TEST_F(TkTextPageFixedPartsX11, AtTheCapALooseSelectionKeepsItsBottomBand) {
  constexpr int kBelow = 50;
  ASSERT_TRUE(open_page(3000, "numbers", true, false)) << "wish (package tk8.6) showing the page";
  hand_off(url(true, kBelow));
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 180000ms));
  EXPECT_EQ(logged("scroll.session: auto done reason=full"), 1u);
  const int height = shot_height();
  EXPECT_LE(height, 32768);
  EXPECT_GT(height, 32768 - (kPageH + kBelow) / 8);
  expect_status_once_at_the_bottom(kBelow);
  // The row above the status line is the page's white between two lines: no line is cut.
  const QImage shot = QImage(QString::fromStdString(shots().front().string()))
                          .convertToFormat(QImage::Format_RGB32);
  const int last_page_row = height - kBelow - 24 - 1;
  for (int x = 0; x < text_w_; ++x)
    ASSERT_EQ(shot.pixel(x, last_page_row), qRgb(255, 255, 255)) << "column " << x;
  // A shot as long as the cap opens in the editor.
  hand_off("glimmet://open-annotate?filepath=" + shots().front().string());
  EXPECT_TRUE(
      poll_until([&] { return !vt::find_titled(fx_->conn(), "Annotate").empty(); }, 60000ms));
  EXPECT_EQ(logged("shot toast: This image is too tall"), 0u);
}

// A manual run over a page with a status line and a scroll bar: bursts of wheel clicks, Done.
TEST_F(TkTextPageFixedPartsX11, AManualRunOverAPageWithAStatusLineAndAScrollBar) {
  ASSERT_TRUE(open_page(1000, "numbers", true, true)) << "wish (package tk8.6) showing the page";
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  ASSERT_TRUE(poll_until(
      [&] { return vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH).has_value(); },
      10s));
  input.move_pointer(x_ + kPageW / 2, y_ + kPageH / 2);
  constexpr int kBursts = 20, kClicks = 4;
  for (int b = 0; b < kBursts; ++b) {
    const size_t joins = logged("scroll.session: Appended");
    for (int i = 0; i < kClicks; ++i) input.button(5);
    input.sync();
    poll_until([&] { return logged("scroll.session: Appended") > joins; }, 2000ms);
  }
  const auto done = vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH);
  ASSERT_TRUE(done) << "the Done button on the screen";
  input.move_pointer(done->first, done->second);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  const int rows = text_h_ + kBursts * kClicks * 50;
  EXPECT_EQ(shot_height(), rows + 24);
  expect_lines_from_the_top(size_t(rows / pitch_), size_t(rows / pitch_ + 1), 24, text_w_,
                            text_w_ + 3);
  expect_status_once_at_the_bottom(0);
  EXPECT_EQ(logged("shot scroll: lost the page"), 0u);
}

// A fast spin at the start of a manual run scrolls past the first screen: the bar says so at
// once, scrolling back up a little joins again, and the shot holds every line once.
TEST_F(TkTextPageX11, AFastSpinInAManualRunIsToldAtOnceAndScrollingBackJoinsIt) {
  ASSERT_TRUE(open_page(1000, "numbers")) << "wish (package tk8.6) showing the page";
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  ASSERT_TRUE(poll_until(
      [&] { return vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH).has_value(); },
      10s));
  input.move_pointer(x_ + kPageW / 2, y_ + kPageH / 2);
  int clicks = 0;
  for (int burst = 0; burst < 2; ++burst) {
    for (int i = 0; i < 8; ++i, ++clicks) input.button(5);
    input.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(poll_until([&] { return logged("shot scroll: lost the page") > 0; }));
  for (int b = 0; b < 8 && logged("shot scroll: found the page again") == 0; ++b) {
    for (int i = 0; i < 2; ++i, --clicks) input.button(4);
    input.sync();
    poll_until([&] { return logged("shot scroll: found the page again") > 0; }, 1500ms);
  }
  ASSERT_EQ(logged("shot scroll: found the page again"), 1u);
  for (int b = 0; b < 10; ++b) {
    const size_t joins = logged("scroll.session: Appended");
    for (int i = 0; i < 4; ++i, ++clicks) input.button(5);
    input.sync();
    poll_until([&] { return logged("scroll.session: Appended") > joins; }, 2000ms);
  }
  const auto done = vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH);
  ASSERT_TRUE(done) << "the Done button on the screen";
  input.move_pointer(done->first, done->second);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  const int rows = kPageH + clicks * 50;
  EXPECT_EQ(shot_height(), rows);
  expect_lines_from_the_top(size_t(rows / pitch_), size_t(rows / pitch_ + 1));
}

// Scrolling back up before Done, past what a screen shows, is no loss: the bar never says the
// page was lost, and the shot holds every line down to the furthest the page was scrolled.
TEST_F(TkTextPageX11, ScrollingBackUpBeforeDoneIsNoLoss) {
  ASSERT_TRUE(open_page(1000, "numbers")) << "wish (package tk8.6) showing the page";
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(false));
  ASSERT_TRUE(poll_until(
      [&] { return vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH).has_value(); },
      10s));
  input.move_pointer(x_ + kPageW / 2, y_ + kPageH / 2);
  constexpr int kBursts = 10, kClicks = 4;
  for (int b = 0; b < kBursts; ++b) {
    const size_t joins = logged("scroll.session: Appended");
    for (int i = 0; i < kClicks; ++i) input.button(5);
    input.sync();
    poll_until([&] { return logged("scroll.session: Appended") > joins; }, 2000ms);
  }
  // Back up 1,500 pixels, a few clicks at a time as a user reads back.
  for (int b = 0; b < 10; ++b) {
    const size_t seen = logged("scroll.session: no progress");
    for (int i = 0; i < 3; ++i) input.button(4);
    input.sync();
    poll_until([&] { return logged("scroll.session: no progress") > seen; }, 2000ms);
  }
  const auto done = vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH);
  ASSERT_TRUE(done) << "the Done button on the screen";
  input.move_pointer(done->first, done->second);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  EXPECT_EQ(logged("shot scroll: lost the page"), 0u);
  EXPECT_EQ(logged("scroll.session: no progress Unmatched lost"), 0u);
  const int rows = kPageH + kBursts * kClicks * 50;
  EXPECT_EQ(shot_height(), rows);
  expect_lines_from_the_top(size_t(rows / pitch_), size_t(rows / pitch_ + 1));
  // No toast says the page was lost.
  EXPECT_FALSE(poll_until([&] { return !vt::find_titled(fx_->conn(), "Vexil Shot Toast").empty(); },
                          1500ms));
}

// The user moves the pointer onto another window while an automatic run goes on: every step puts
// it back on the page first, so no wheel click reaches the other window, and the page comes back
// whole (or the run stops and says the wheel could not be kept on the page).
TEST_F(TkTextPageX11, TheWheelNeverReachesAnotherWindowWhenThePointerLeavesThePage) {
  constexpr int kLines = 400;
  ASSERT_TRUE(open_page(kLines, "numbers")) << "wish (package tk8.6) showing the page";
  const auto counts = program_.root() / "wheel-count";
  const auto script = program_.root() / "counter.tcl";
  std::ofstream(script) << kCounterScript;
  counter_ = vt::spawn_program({"wish", script.string(), counts.string()});
  ASSERT_GT(counter_, 0);
  ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(counts); }, 10000ms));
  ASSERT_TRUE(
      poll_until([&] { return !vt::find_titled(fx_->conn(), "wheel counter").empty(); }, 10000ms));
  fx_->sync_with_manager();
  const auto other = vt::find_titled(fx_->conn(), "wheel counter").front();
  XTestInput input;
  ASSERT_TRUE(input.ok());
  hand_off(url(true));
  // The user keeps putting the pointer on the other window until the run is done.
  while (!poll_until([&] { return logged("scroll.session: auto done") > 0; }, 40ms)) {
    input.move_pointer(other.x + other.width / 2, other.y + other.height / 2);
    input.sync();
  }
  int count = -1;
  std::ifstream(counts) >> count;
  EXPECT_EQ(count, 0);
  if (logged("scroll.session: auto done reason=pointer_off_page") > 0) return;
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  EXPECT_EQ(shot_height(), kLines * pitch_ + 2);
  expect_lines_from_the_top(kLines, kLines);
}

// The user stops an automatic run as a hand does: a click into the page on the way, then the
// pointer over the page towards Stop in short moves while the run goes on, and one click on Stop.
// The run stops at that click and keeps what it captured; no click of the run reached the page.
TEST_F(TkTextPageX11, StopWorksAtTheFirstClickAndNoClickReachesThePage) {
  constexpr int kLines = 3000;
  ASSERT_TRUE(open_page(kLines, "numbers")) << "wish (package tk8.6) showing the page";
  const auto clicks = program_.root() / "metrics.clicks";
  const auto received = [&] {
    int n = 0;
    std::ifstream(clicks) >> n;  // no file: no click came
    return n;
  };
  XTestInput input;
  ASSERT_TRUE(input.ok());
  // Before the run the page counts a click as any.
  input.move_pointer(x_ + kPageW / 2, y_ + kPageH / 2);
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return received() == 1; }, 10000ms));
  hand_off(url(true));
  ASSERT_TRUE(poll_until([&] { return logged("scroll.session: Appended") >= 2; }, 30000ms));
  std::optional<std::pair<int, int>> stop;
  ASSERT_TRUE(poll_until(
      [&] {
        stop = vt::scrolling_bar_button(fx_->conn(), x_, y_, kPageW, kPageH);
        return stop.has_value();
      },
      10s));
  const int from_x = x_ + kPageW / 2, from_y = y_ + kPageH / 3;
  input.move_pointer(from_x, from_y);
  input.button(1);
  input.sync();
  constexpr int kMoves = 25;
  for (int i = 1; i <= kMoves; ++i) {
    input.move_pointer(from_x + (stop->first - from_x) * i / kMoves,
                       from_y + (stop->second - from_y) * i / kMoves);
    input.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  input.button(1);
  input.sync();
  ASSERT_TRUE(poll_until([&] { return logged("scroll.session: auto done") > 0; }, 15000ms));
  EXPECT_EQ(logged("scroll.session: auto done reason=cancelled"), 1u);
  ASSERT_TRUE(poll_until([&] { return saved_and_listed(); }, 30000ms));
  EXPECT_GT(shot_height(), kPageH);
  EXPECT_LT(shot_height(), 32768);  // stopped long before the length cap
  EXPECT_EQ(received(), 1);
}

}  // namespace
}  // namespace tk_page_x11
