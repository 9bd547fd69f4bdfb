#include "vexil_capture/accessibility.h"

#include <gtest/gtest.h>

#include <map>

#include "vexil_capture/testing/fake_provider.h"

namespace vexil_capture {
namespace {

// A tree built in the test. element_at answers from `hits` (point → element), like an
// accessibility hit test.
class FakeElement : public AxElement, public std::enable_shared_from_this<FakeElement> {
 public:
  FakeElement(std::string role, std::optional<Rect> frame)
      : role_(std::move(role)), frame_(frame) {}

  std::shared_ptr<FakeElement> add(std::string role, std::optional<Rect> frame) {
    auto kid = std::make_shared<FakeElement>(std::move(role), frame);
    kid->parent_ = shared_from_this();
    kids_.push_back(kid);
    return kid;
  }

  std::optional<Rect> frame() const override { return frame_; }
  std::optional<std::string> role() const override {
    if (role_.empty()) return std::nullopt;
    return role_;
  }
  std::vector<AxRef> elements(std::string_view attribute) const override {
    if (attribute == "AXChildren" || attribute == "AXWindows")
      return std::vector<AxRef>(kids_.begin(), kids_.end());
    return {};
  }
  AxRef parent() const override { return parent_.lock(); }
  std::optional<uint64_t> window_number() const override { return number; }
  AxRef element_at(float x, float y) const override {
    ++hit_tests;
    auto it = hits.find({x, y});
    return it == hits.end() ? nullptr : it->second;
  }
  bool set_true(std::string_view attribute) override {
    set.emplace_back(attribute);
    return true;
  }
  bool same_as(const AxElement& other) const override { return &other == this; }

  std::optional<uint64_t> number;
  std::map<std::pair<float, float>, AxRef> hits;
  mutable int hit_tests = 0;
  std::vector<std::string> set;

 private:
  std::string role_;
  std::optional<Rect> frame_;
  std::weak_ptr<FakeElement> parent_;
  std::vector<std::shared_ptr<FakeElement>> kids_;
};

class FakeBackend : public AxBackend {
 public:
  AxRef application(int32_t pid) override {
    ++asked;
    auto it = apps.find(pid);
    return it == apps.end() ? nullptr : it->second;
  }
  double main_display_height() override { return height; }
  int32_t own_pid() const override { return own; }

  std::map<int32_t, std::shared_ptr<FakeElement>> apps;
  double height = 1080;
  int32_t own = 4242;
  int asked = 0;
};

// An application (pid 77) with one 1000 × 800 window at (100, 50) holding a 300 × 200 panel with
// a 4 × 20 handle-less element inside.
struct Tree {
  FakeBackend backend;
  std::shared_ptr<FakeElement> app = std::make_shared<FakeElement>("AXApplication", std::nullopt);
  std::shared_ptr<FakeElement> window = app->add("AXWindow", Rect{100, 50, 1000, 800});
  std::shared_ptr<FakeElement> panel = window->add("AXGroup", Rect{200, 100, 300, 200});
  std::shared_ptr<FakeElement> tiny = panel->add("AXButton", Rect{210, 110, 4, 20});
  Rect window_rect{100, 50, 1000, 800};

  Tree() {
    backend.apps[77] = app;
    window->number = 9;
  }
};

TEST(Accessibility, ChainOfTheElementUnderThePoint) {
  Tree t;
  t.app->hits[{211, 115}] = t.tiny;
  auto chain = ui_element_chain_at(t.backend, 77, 9, t.window_rect, 211, 115);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->frames, (std::vector<Rect>{{210, 110, 4, 20}, {200, 100, 300, 200}}));
  EXPECT_EQ(chain->start, 1u);  // the 4-wide element is too small to highlight
}

TEST(Accessibility, PointOutsideTheWindowAsksNothing) {
  Tree t;
  EXPECT_FALSE(ui_element_chain_at(t.backend, 77, 9, t.window_rect, 99, 60));
  EXPECT_FALSE(ui_element_chain_at(t.backend, 77, 9, t.window_rect, 1100, 60));  // half open
  EXPECT_FALSE(ui_element_chain_at(t.backend, 0, 9, t.window_rect, 200, 60));
  EXPECT_EQ(t.backend.asked, 0);
  EXPECT_FALSE(ui_element_chain_at(t.backend, 78, 9, t.window_rect, 200, 60));  // no such app
}

TEST(Accessibility, OwnProcessSkipsTheHitTestAndWalksFromTheWindow) {
  Tree t;
  t.backend.own = 77;
  t.app->hits[{211, 115}] = t.window;  // would give a different answer
  auto chain = ui_element_chain_at(t.backend, 77, 9, t.window_rect, 211, 115);
  EXPECT_EQ(t.app->hit_tests, 0);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->frames.front(), (Rect{210, 110, 4, 20}));
}

TEST(Accessibility, HitOutsideTheWindowIsRejectedAndTheWalkUsed) {
  Tree t;
  auto other = t.app->add("AXWindow", Rect{0, 0, 50, 50});
  auto stray = other->add("AXButton", Rect{205, 105, 30, 30});
  t.app->hits[{211, 115}] = stray;
  auto chain = ui_element_chain_at(t.backend, 77, 9, t.window_rect, 211, 115);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->frames.front(), (Rect{210, 110, 4, 20}));
  EXPECT_EQ(t.app->hit_tests, 2);  // (x, y), then (x, H − y)
}

TEST(Accessibility, WholeWindowElementsRolesAndNearDuplicatesAreLeftOut) {
  Tree t;
  auto big = t.window->add("AXScrollArea", Rect{100, 50, 990, 790});  // ≥ 92 % of the window
  auto split = big->add("AXSplitter", Rect{300, 300, 400, 400});
  auto same = split->add("AXGroup", Rect{310.2, 310.4, 200, 200});
  auto inner = same->add("AXGroup", Rect{311, 311, 199, 199.6});  // within 1.5 of `same`
  auto leaf = inner->add("", Rect{320.5, 320.5, 10.5, 1.2});
  t.app->hits[{321, 321}] = leaf;
  auto chain = ui_element_chain_at(t.backend, 77, 9, t.window_rect, 321, 321);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->frames, (std::vector<Rect>{{321, 321, 11, 2}, {311, 311, 199, 200}}));
  EXPECT_EQ(chain->start, 1u);
}

TEST(Accessibility, BottomLeftWindowRectangleGivesFramesInTheSameConvention) {
  Tree t;
  // The caller's rectangle mirrors y against the 1080-high main display.
  Rect mirrored{100, 1080 - 50 - 800, 1000, 800};
  double y = 1080 - 115.0;
  auto chain = ui_element_chain_at(t.backend, 77, 9, mirrored, 211, y);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->frames.front(), (Rect{210, 1080 - 110 - 20, 4, 20}));
  EXPECT_EQ(chain->frames.back(), (Rect{200, 1080 - 100 - 200, 300, 200}));
}

TEST(Accessibility, FindWindowByNumberOrNearestFrame) {
  Tree t;
  auto second = t.app->add("AXWindow", Rect{500, 500, 200, 200});
  second->number = 12;
  EXPECT_EQ(find_ax_window(*t.app, 12, Rect{0, 0, 1, 1}, 1080), second);
  t.window->number.reset();
  second->number.reset();
  EXPECT_EQ(find_ax_window(*t.app, 1, Rect{110, 60, 1000, 800}, 1080), t.window);  // distance 20
  EXPECT_EQ(find_ax_window(*t.app, 1, Rect{500, 1080 - 500 - 200 + 10, 200, 200}, 1080), second);
  EXPECT_EQ(find_ax_window(*t.app, 1, Rect{164, 50, 1000, 800}, 1080), nullptr);  // distance 64
  auto empty = std::make_shared<FakeElement>("AXApplication", std::nullopt);
  EXPECT_EQ(find_ax_window(*empty, 1, Rect{}, 1080), nullptr);
}

TEST(Accessibility, DeepestElementStopsAtItsLimits) {
  auto root = std::make_shared<FakeElement>("AXWindow", Rect{0, 0, 100, 100});
  std::shared_ptr<FakeElement> cur = root;
  for (int i = 0; i < 30; ++i) cur = cur->add("AXGroup", Rect{0, 0, 100, 100});
  int visits = 0;
  AxRef hit = deepest_element_at(root, false, 0, visits, {0, 0}, {5, 5}, 1080);
  ASSERT_TRUE(hit);
  int depth = 0;
  for (AxRef e = hit; e->parent(); e = e->parent()) ++depth;
  EXPECT_EQ(depth, 20);  // levels 0 to 20
  visits = 480;
  EXPECT_EQ(deepest_element_at(root, false, 0, visits, {0, 0}, {5, 5}, 1080), nullptr);
  visits = 0;
  EXPECT_EQ(deepest_element_at(root, false, 0, visits, {0, 0}, {150, 5}, 1080), nullptr);
  // Later children are in front: the last one that holds the point wins.
  auto flat = std::make_shared<FakeElement>("AXWindow", Rect{0, 0, 100, 100});
  flat->add("AXButton", Rect{0, 0, 50, 50});
  auto front = flat->add("AXButton", Rect{0, 0, 50, 50});
  visits = 0;
  EXPECT_EQ(deepest_element_at(flat, false, 0, visits, {0, 0}, {5, 5}, 1080), front);
}

TEST(Accessibility, FramesMustBeFinite) {
  FakeElement e("AXButton", Rect{0, 0, std::numeric_limits<double>::infinity(), 5});
  EXPECT_FALSE(element_frame(e));
  FakeElement ok("AXButton", Rect{0, 0, 5, 5});
  EXPECT_TRUE(element_frame(ok));
  set_element_true(ok, "AXFocused");
  EXPECT_EQ(ok.set, std::vector<std::string>{"AXFocused"});
}

TEST(Accessibility, DocumentScrollFamily) {
  struct Case {
    const char* id;
    bool family;
  } cases[] = {
      {"com.apple.iWork.Pages", true},
      {"COM.MICROSOFT.WORD ", true},
      {" com.microsoft.Excel", true},
      {"com.microsoft.onenote.mac", true},
      {"com.microsoft.VSCode", false},
      {"com.microsoft.teams", false},
      {"cn.wps.moffice", true},
      {"com.kingsoft.wpsoffice.mac", true},
      {"org.example.WPSOffice-viewer", true},
      {"", false},
      {"libreoffice-writer", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_document_scroll_family(c.id), c.family) << c.id;
}

TEST(Accessibility, RememberedWindowOrder) {
  forget_scroll_zorder();
  EXPECT_FALSE(remembered_scroll_zorder());
  testing::FakeContentProvider provider;
  provider.on_screen = {OnScreenWindow{"first", 1, 0, 0, 100, 100, 0, 10}};
  remember_scroll_zorder(provider);
  provider.on_screen = {OnScreenWindow{"second", 2, 0, 0, 100, 100, 0, 10}};
  remember_scroll_zorder_if_empty(provider);
  ASSERT_TRUE(remembered_scroll_zorder());
  EXPECT_EQ(remembered_scroll_zorder()->at(0).title, "first");
  forget_scroll_zorder();
  remember_scroll_zorder_if_empty(provider);
  EXPECT_EQ(remembered_scroll_zorder()->at(0).title, "second");
  forget_scroll_zorder();
}

}  // namespace
}  // namespace vexil_capture
