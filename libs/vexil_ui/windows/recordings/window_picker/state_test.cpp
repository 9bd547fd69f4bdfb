// Which window a commit of the recording window picker takes, and the card over it.
#include "vexil_ui/windows/recordings/window_picker/state.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::recordings::window_picker {
namespace {

WindowSource window(uint64_t id, double x, double y, uint32_t w, uint32_t h, uint32_t order) {
  WindowSource s;
  s.id = id;
  s.title = "w" + std::to_string(id);
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.order = order;
  return s;
}

TEST(WindowPickerCommit, SystemAnswerThenOrderThenAreaThenTheLitOne) {
  const std::vector<WindowSource> windows{window(1, 0, 0, 800, 600, 2),
                                          window(2, 100, 100, 400, 300, 1),
                                          window(3, 100, 100, 200, 200, 1)};
  const vexil_capture::Point at{150, 150};
  EXPECT_EQ(commit_choice(windows, 1, std::nullopt, at, std::nullopt), 1u);
  EXPECT_EQ(commit_choice(windows, std::nullopt, 1, at, std::nullopt), 1u) << "asked again";
  // Not listed: the frontmost holding the pointer, the smaller on equal order.
  EXPECT_EQ(commit_choice(windows, 99, 99, at, std::nullopt), 3u);
  EXPECT_EQ(commit_choice(windows, std::nullopt, std::nullopt, vexil_capture::Point{50, 50}, 2),
            1u);
  // Nothing under the pointer: the lit one, when listed.
  EXPECT_EQ(commit_choice(windows, std::nullopt, std::nullopt, vexil_capture::Point{5000, 0}, 2),
            2u);
  EXPECT_EQ(commit_choice(windows, std::nullopt, std::nullopt, std::nullopt, 42), std::nullopt);
  EXPECT_EQ(commit_choice({}, 1, 1, at, 1), std::nullopt) << "no windows: inert";
}

TEST(WindowPickerCard, HeadlineTitleAndSize) {
  WindowSource w = window(1, 0, 0, 1280, 720, 0);
  w.app_name = "Files";
  w.title = "Downloads";
  WindowCard c = window_card(w);
  EXPECT_EQ(c.headline, "Files");
  EXPECT_EQ(c.subtitle, std::optional<std::string>("Downloads"));
  EXPECT_EQ(c.size, "1280\u00D7720");
  w.title = "Files";
  EXPECT_FALSE(window_card(w).subtitle.has_value());
  // No application name: the title heads the card and stands below it again.
  w.app_name.clear();
  w.title = "xterm";
  c = window_card(w);
  EXPECT_EQ(c.headline, "xterm");
  EXPECT_EQ(c.subtitle, std::optional<std::string>("xterm"));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::window_picker
