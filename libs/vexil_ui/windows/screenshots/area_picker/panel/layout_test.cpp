// The items a picker panel shows: mask bands around the selection, the frame, the size label,
// the edge bars, the loupe, and which of them a pointer move repaints.
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"

#include <gtest/gtest.h>

#include <string_view>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {
namespace {
namespace layout_test {

constexpr float W = 1920, H = 1080;

PickerState selecting(PointF a, PointF b) {
  PickerState s;
  s.anchor = a;
  s.cursor = b;
  return s;
}

const Item* find(const std::vector<Item>& items, ItemId id) {
  for (const Item& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

Still flat_still(uint32_t w, uint32_t h) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  return Still{pixels, w, h, 1};
}

TEST(PickerLayout, SizeLabelAboveTheSelectionOrAtTheTop) {
  auto items = layout(selecting({100, 100}, {500, 400}), W, H);
  const Item* label = find(items, ItemId::SizeLabel);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text,
            "400\xC3\x97"
            "300");
  EXPECT_FLOAT_EQ(label->rect.x, 100);
  EXPECT_FLOAT_EQ(label->rect.y, 74);
  items = layout(selecting({100, 0}, {500, 300}), W, H);
  EXPECT_FLOAT_EQ(find(items, ItemId::SizeLabel)->rect.y, 4);
  // Points are rounded half away from zero.
  EXPECT_EQ(size_label(10.5f, 0.4f),
            "11\xC3\x97"
            "0");
}

TEST(PickerLayout, ASelectionOverTwoDisplaysHasOneLabelAtItsCorner) {
  // Dragged from (1800, 100) on the left display to (300, 400) on the right one: the owner sees
  // the corner at home, the right panel sees its part from -120.
  PickerState owner = selecting({1800, 100}, {2220, 400});
  owner.span_shared = true;
  PickerState mirror = selecting({-120, 100}, {300, 400});
  mirror.span_mirror = true;
  const auto mine = layout(owner, W, H), shown = layout(mirror, W, H);
  ASSERT_NE(find(mine, ItemId::SizeLabel), nullptr);
  EXPECT_EQ(find(mine, ItemId::SizeLabel)->text,
            "420\xC3\x97"
            "300");
  EXPECT_EQ(find(shown, ItemId::SizeLabel), nullptr);
  ASSERT_NE(find(shown, ItemId::Frame), nullptr);
  EXPECT_FLOAT_EQ(find(shown, ItemId::Frame)->rect.x, -120);
  EXPECT_FLOAT_EQ(find(shown, ItemId::MaskRight)->rect.x, 300);
  // Dragged the other way the corner is on the right display: its panel has the label.
  owner = selecting({100, 100}, {-300, 400});
  owner.span_shared = true;
  mirror = selecting({2020, 100}, {1620, 400});
  mirror.span_mirror = true;
  EXPECT_EQ(find(layout(owner, W, H), ItemId::SizeLabel), nullptr);
  ASSERT_NE(find(layout(mirror, W, H), ItemId::SizeLabel), nullptr);
  EXPECT_FLOAT_EQ(find(layout(mirror, W, H), ItemId::SizeLabel)->rect.x, 1620);
}

TEST(PickerLayout, ZeroWidthKeepsFrameBandsAndLabel) {
  const auto items = layout(selecting({100, 100}, {100, 300}), W, H);
  const Item* frame = find(items, ItemId::Frame);
  ASSERT_NE(frame, nullptr);
  EXPECT_FLOAT_EQ(frame->rect.width, 1);
  EXPECT_FLOAT_EQ(frame->rect.height, 200);
  for (ItemId band : {ItemId::MaskLeft, ItemId::MaskRight})
    EXPECT_GE(find(items, band)->rect.height, 1);
  EXPECT_EQ(find(items, ItemId::SizeLabel)->text.rfind("0\xC3\x97", 0), 0u);
  // A zero-height selection keeps its side bands one point high.
  const auto flat = layout(selecting({100, 100}, {300, 100}), W, H);
  EXPECT_FLOAT_EQ(find(flat, ItemId::MaskLeft)->rect.height, 1);
  EXPECT_FLOAT_EQ(find(flat, ItemId::MaskRight)->rect.height, 1);
}

TEST(PickerLayout, MaskBandsSurroundTheHole) {
  const auto items = layout(selecting({500, 400}, {100, 100}), W, H);
  EXPECT_EQ(find(items, ItemId::MaskTop)->rect, (RectF{0, 0, W, 100}));
  EXPECT_EQ(find(items, ItemId::MaskLeft)->rect, (RectF{0, 100, 100, 300}));
  EXPECT_EQ(find(items, ItemId::MaskRight)->rect, (RectF{500, 100, W - 500, 300}));
  EXPECT_EQ(find(items, ItemId::MaskBottom)->rect, (RectF{0, 400, W, H - 400}));
  EXPECT_EQ(find(items, ItemId::MaskTop)->fill.a, kMaskAlpha);
  EXPECT_EQ(find(items, ItemId::Dim), nullptr);
  // Without a selection one dim layer: lighter over a still, darker while it is pending.
  PickerState s;
  EXPECT_EQ(find(layout(s, W, H), ItemId::Dim)->fill.a, kNoStillAlpha);
  s.still = flat_still(4, 4);
  EXPECT_EQ(find(layout(s, W, H), ItemId::Dim)->fill.a, kPlainDimAlpha);
  // Closing: nothing at all.
  s.closing = true;
  EXPECT_TRUE(layout(s, W, H).empty());
}

TEST(PickerLayout, HoveredActiveEdgeIsOneAccentBar) {
  PickerState s = selecting({100, 100}, {500, 400});
  s.pointer = PointF{101, 200};
  s.edge = kLeft;
  auto items = layout(s, W, H);
  EXPECT_EQ(find(items, ItemId::HoverBar), nullptr);
  const Item* bar = find(items, ItemId::EdgeBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->rect, (RectF{98, 100, 4, 300}));
  EXPECT_EQ(bar->fill, kAccent);
  // Hovering another edge adds a thinner white bar there.
  s.pointer = PointF{300, 399};
  items = layout(s, W, H);
  EXPECT_EQ(find(items, ItemId::HoverBar)->rect, (RectF{100, 398.5f, 400, 3}));
  EXPECT_EQ(edge_bar(kRight, {100, 100, 400, 300}, 4), (RectF{498, 100, 4, 300}));
  EXPECT_EQ(edge_bar(kTop, {100, 100, 0, 300}, 4), (RectF{100, 98, 1, 4}));
}

TEST(PickerLayout, LoupeFollowsTheMovingCornerWithItsReadout) {
  PickerState s = selecting({100, 100}, {300, 200});
  s.still = flat_still(1920, 1080);
  s.dragging = true;
  s.pointer = PointF{5, 5};
  s.origin_x = 1920;
  s.color_format = ColorFormat::kHex;
  const auto items = layout(s, W, H);
  const Item* loupe = find(items, ItemId::Loupe);
  ASSERT_NE(loupe, nullptr);
  EXPECT_FLOAT_EQ(loupe->lens.x, 320 + 14);  // the lens column starts 20 right of the corner
  EXPECT_EQ(loupe->text, "2220, 200");
  EXPECT_EQ(loupe->value, "#808080");
  EXPECT_FALSE(loupe->copied);
  // No still: no loupe.
  s.still.reset();
  EXPECT_EQ(find(layout(s, W, H), ItemId::Loupe), nullptr);
}

bool inside(const RectF& inner, const RectF& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// The readout's rows are wider than the lens (hsl with the hint runs past 300 points): at every
// pointer position near an edge of the display they stay on it and inside the loupe's
// rectangle, the one a move repaints.
// Characters of UTF-8 text (its code points).
size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(PickerLayout, LoupeReadoutStaysOnTheDisplayNearEveryEdge) {
  struct Panel {
    float w, h;
  };
  // The language goes back to the system's however the test ends.
  struct DefaultLanguage {
    ~DefaultLanguage() { i18n::manager::init(std::nullopt); }
  } default_language;
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    for (const Panel panel : {Panel{1920, 1080}, Panel{800, 600}, Panel{360, 640}}) {
      const float w = panel.w, h = panel.h;
      const float xs[] = {0,     1,       3,       20,      60,     100,  170,
                          w / 2, w - 177, w - 176, w - 150, w - 60, w - 1};
      const float ys[] = {0, 2, 20, h / 2, h - 215, h - 214, h - 10, h - 1};
      PickerState s;
      auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h) * 4, 0);
      for (size_t i = 0; i < pixels->size(); i += 4) {
        (*pixels)[i] = 30;  // (10, 20, 30): "hsl(210, 50%, 7%)", the widest value
        (*pixels)[i + 1] = 20;
        (*pixels)[i + 2] = 10;
      }
      s.still = Still{pixels, uint32_t(w), uint32_t(h), 1};
      s.origin_x = -38400;  // a long global position: "-38400, 1079"
      const RectF display{0, 0, w, h};
      for (ColorFormat format : {ColorFormat::kRgb, ColorFormat::kHex, ColorFormat::kHsl})
        for (bool copied : {false, true})
          for (float px : xs)
            for (float py : ys) {
              s.color_format = format;
              s.pointer = PointF{px, py};
              const auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(50));
              s.color_copied_at = copied ? std::optional(now) : std::nullopt;
              const auto items = layout(s, w, h, now);
              const Item* loupe = find(items, ItemId::Loupe);
              ASSERT_NE(loupe, nullptr);
              const std::string at = std::string(locale) + " " + std::to_string(int(w)) + " (" +
                                     std::to_string(px) + ", " + std::to_string(py) + ")";
              EXPECT_TRUE(inside(loupe->colour_row, display)) << at;
              EXPECT_TRUE(inside(loupe->position_row, display)) << at;
              EXPECT_TRUE(inside(loupe->colour_row, loupe->rect)) << at;
              EXPECT_TRUE(inside(loupe->position_row, loupe->rect)) << at;
              EXPECT_TRUE(inside(loupe->lens, loupe->rect)) << at;
              // The whole text fits its row: nothing is cut on a panel this wide. The row holds a
              // 10-point swatch and four 6-point gaps, and every character takes at least 6
              // points at the 10-point face.
              EXPECT_GE(loupe->colour_row.width,
                        34 + 6 * float(characters(loupe->value) + characters(loupe->hint)))
                  << at;
              // The lens stays beside the pointer, never over it; the rows below it.
              EXPECT_TRUE(loupe->lens.x > px || loupe->lens.x + kLoupeSide < px) << at;
              EXPECT_GE(loupe->position_row.y, loupe->lens.y + kLoupeSide) << at;
              EXPECT_GE(loupe->colour_row.y, loupe->position_row.y + kPositionRowHeight) << at;
            }
    }
  }
}

// Where the lens goes on a 1920 × 1080 panel: 20 points right of and below the pointer, left
// of and above it where the loupe would leave the panel, never closer than 4 points to the top
// or left edge; the lens sits 14 points into its 148-point column.
TEST(PickerLayout, LensBesideThePointerByHand) {
  struct Case {
    float px, py, lens_x, lens_y;
  };
  const Case cases[] = {
      {0, 0, 34, 20},         {100, 100, 134, 120},   {1743, 865, 1777, 885},
      {1744, 866, 1778, 886}, {1745, 867, 1591, 661}, {1919, 1079, 1765, 873},
      {150, 1000, 184, 794},  {1800, 10, 1646, 30},
  };
  for (const Case& c : cases) {
    PickerState s;
    s.still = Still{std::make_shared<std::vector<uint8_t>>(4 * 4 * 4, 0), 4, 4, 1};
    s.pointer = PointF{c.px, c.py};
    const auto items = layout(s, 1920, 1080);
    const Item* loupe = find(items, ItemId::Loupe);
    ASSERT_NE(loupe, nullptr) << c.px << ", " << c.py;
    EXPECT_FLOAT_EQ(loupe->lens.x, c.lens_x) << c.px << ", " << c.py;
    EXPECT_FLOAT_EQ(loupe->lens.y, c.lens_y) << c.px << ", " << c.py;
  }
}

TEST(PickerLayout, LoupeRowsCentreUnderTheLensWhereThereIsRoom) {
  const LoupeBoxes boxes = loupe_boxes({900, 300}, 60, 300, W);
  EXPECT_FLOAT_EQ(boxes.lens.x + kLoupeSide / 2.0f, boxes.colour.x + boxes.colour.width / 2);
  EXPECT_FLOAT_EQ(boxes.position.width, 72);
  EXPECT_FLOAT_EQ(boxes.position.x + 36, boxes.lens.x + kLoupeSide / 2.0f);
  // Near the left edge the row slides right, near the right edge left; on a panel narrower than
  // the row it is cut to the panel.
  EXPECT_FLOAT_EQ(loupe_boxes({4, 300}, 60, 300, W).colour.x, 4);
  EXPECT_FLOAT_EQ(loupe_boxes({W - 152, 300}, 60, 300, W).colour.x, W - 304);
  const RectF cut = loupe_boxes({4, 300}, 60, 300, 200).colour;
  EXPECT_FLOAT_EQ(cut.x, 4);
  EXPECT_FLOAT_EQ(cut.width, 192);
  // Wide characters count one em, others 0.62 em rounded up.
  EXPECT_FLOAT_EQ(mono_text_width("abcde", 10), 31);
  EXPECT_FLOAT_EQ(mono_text_width("\xE5\xB7\xB2\xE5\xA4\x8D", 10), 20);
}

TEST(PickerLayout, AMoveRepaintsOnlyWhatChanged) {
  PickerState s = selecting({100, 100}, {300, 200});
  const auto before = layout(s, W, H);
  EXPECT_TRUE(changed_areas(before, before).empty());
  s.cursor = PointF{304, 204};  // one move of a drag
  const auto after = layout(s, W, H);
  const auto areas = changed_areas(before, after);
  ASSERT_FALSE(areas.empty());
  // The bands moved by a few points: only strips of that width change, never whole bands.
  double total = 0;
  for (const RectF& r : areas) total += double(r.width) * r.height;
  EXPECT_LT(total, 0.02 * W * H);
  // Every changed point is covered: the old and new right edges, the new bottom rows, the label.
  auto covered = [&](float x, float y) {
    for (const RectF& r : areas)
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    return false;
  };
  EXPECT_TRUE(covered(302, 150));    // was mask, now selection
  EXPECT_TRUE(covered(200, 202));    // was mask, now selection
  EXPECT_TRUE(covered(110, 80));     // the label's text changed
  EXPECT_FALSE(covered(1500, 900));  // far away: untouched
  EXPECT_FALSE(covered(200, 150));   // inside both selections, away from the borders
}

// Annotation on a settled selection: the chip beside it takes the loupe's place.
PickerState annotating(RectF sel) {
  PickerState s = selecting({sel.x, sel.y}, {sel.x + sel.width, sel.y + sel.height});
  s.still = flat_still(1920, 1080);
  s.settled = true;
  s.annotation_on = true;
  s.pointer = PointF{sel.x + 10, sel.y + 10};
  return s;
}

TEST(PickerLayout, ColourChipReplacesTheLoupeBesideTheSelection) {
  PickerState s = annotating({500, 0, 400, 300});
  auto items = layout(s, W, H);
  EXPECT_EQ(find(items, ItemId::Loupe), nullptr);
  const Item* chip = find(items, ItemId::ColourChip);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->value, "#808080");
  EXPECT_EQ(chip->swatch, (Rgba{0x80, 0x80, 0x80, 255}));
  // A selection at the top: 6 points below it; full height: top 4.
  EXPECT_FLOAT_EQ(chip->rect.y, 306);
  EXPECT_FLOAT_EQ(chip->rect.height, kChipHeight);
  EXPECT_FLOAT_EQ(chip->rect.x, 500 + 400 - 132);
  // The key cap sits inside the chip whichever text it shows.
  EXPECT_TRUE(inside(chip->key_cap, chip->rect));
  s = annotating({0, 0, W, H});
  items = layout(s, W, H);
  chip = find(items, ItemId::ColourChip);
  ASSERT_NE(chip, nullptr);
  EXPECT_FLOAT_EQ(chip->rect.y, 4);
  // No pointer, no still, a text mode or no annotation: no chip (the loupe shows instead).
  s = annotating({500, 300, 400, 300});
  s.pointer.reset();
  EXPECT_EQ(find(layout(s, W, H), ItemId::ColourChip), nullptr);
  s = annotating({500, 300, 400, 300});
  s.still.reset();
  EXPECT_EQ(find(layout(s, W, H), ItemId::ColourChip), nullptr);
  s = annotating({500, 300, 400, 300});
  s.mode = state::ShotPickerMode::Ocr;
  EXPECT_EQ(find(layout(s, W, H), ItemId::ColourChip), nullptr);
  // Typing into a text box, or a fixed-size box being edited: no chip either.
  s = annotating({500, 300, 400, 300});
  s.annotate.text_edit = annotate::TextEdit{};
  EXPECT_EQ(find(layout(s, W, H), ItemId::ColourChip), nullptr);
  s = annotating({500, 300, 400, 300});
  s.fixed = fixed_size::FixedEditor{};
  EXPECT_EQ(find(layout(s, W, H), ItemId::ColourChip), nullptr);
  s = annotating({500, 300, 400, 300});
  s.annotation_on = false;
  items = layout(s, W, H);
  EXPECT_EQ(find(items, ItemId::ColourChip), nullptr);
  EXPECT_NE(find(items, ItemId::Loupe), nullptr);
  // With a tool chosen the pointer draws: no loupe over the drawing.
  s.annotate.tool = annotate::Tool::rectangle;
  EXPECT_EQ(find(layout(s, W, H), ItemId::Loupe), nullptr);
}

TEST(PickerLayout, ChipKeyCapShowsCopiedForLessThanOnePointTwoSeconds) {
  i18n::manager::init(std::string("en-US"));
  PickerState s = annotating({500, 300, 400, 300});
  const std::chrono::steady_clock::time_point copied{std::chrono::seconds(70)};
  s.color_copied_at = copied;
  struct Case {
    int ms;
    const char* cap;
  };
  RectF cap_rect;
  for (const Case c :
       {Case{0, "Copied"}, Case{1190, "Copied"}, Case{1200, "Tab"}, Case{5000, "Tab"}}) {
    const auto items = layout(s, W, H, copied + std::chrono::milliseconds(c.ms));
    const Item* chip = find(items, ItemId::ColourChip);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->hint, c.cap) << c.ms;
    EXPECT_EQ(chip->copied, std::string(c.cap) == "Copied") << c.ms;
    // The cap keeps its shape: only its text changes.
    if (c.ms > 0) {
      EXPECT_EQ(chip->key_cap, cap_rect) << c.ms;
    }
    cap_rect = chip->key_cap;
  }
  i18n::manager::init(std::nullopt);
}

}  // namespace layout_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::panel
