// Crop and slice without Qt: typed crop sizes (pixels, percent, aspect lock, kept inside the
// image), applying a crop (its picture stored once), going back to the opened shot and cutting a
// band (pixels, overlays, captures, one undo step, refusals).
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"

namespace vexil_ui::windows::screenshots::editor::crop {
namespace {

// A w x h shot whose blue byte is the row number (mod 256) and green the column.
Shot rows_shot(uint32_t w, uint32_t h) {
  Shot s;
  s.width = w;
  s.height = h;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
      p[0] = uint8_t(y);
      p[1] = uint8_t(x);
      p[2] = 0;
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  s.rect = {0, 0, double(w), double(h)};
  return s;
}

AnnotateState state_of(uint32_t w, uint32_t h) {
  return new_state(rows_shot(w, h), {}, OpeningLook{}, true);
}

uint8_t row_at(const AnnotateState& s, uint32_t y) {
  return (*s.image.pixels)[size_t(y) * s.image.width * 4];
}

TEST(CropSize, TypedSizesKeepAspectAndStayInside) {
  const struct {
    const char* name;
    std::optional<Rect> pending;
    bool percent;
    bool lock;
    bool axis;
    const char* text;
    Rect expected;
  } cases[] = {
      {"width 400, free", std::nullopt, false, false, false, "400", {0, 0, 0.4f, 1}},
      {"width 400, locked", std::nullopt, false, true, false, "400", {0, 0, 0.4f, 0.4f}},
      {"height 50%", std::nullopt, true, false, true, "50", {0, 0, 1, 0.5f}},
      {"height 0.5% raised to 2%", std::nullopt, true, false, true, "0.5", {0, 0, 1, 0.02f}},
      {"200 x 100 locked, height 300",
       Rect{0, 0, 0.2f, 0.2f},
       false,
       true,
       true,
       "300",
       {0, 0, 0.6f, 0.6f}},
      {"x 0.9 typed to width 500",
       Rect{0.9f, 0, 0.1f, 1},
       false,
       false,
       false,
       "500",
       {0.5f, 0, 0.5f, 1}},
      {"larger than the image", std::nullopt, false, false, false, "5000", {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    AnnotateState s = state_of(1000, 500);
    s.pending_crop = c.pending;
    s.crop_percent = c.percent;
    s.crop_lock_aspect = c.lock;
    begin_crop_size_input(s, c.axis);
    s.crop_size_input = "";
    type_crop_size(s, c.text);
    ASSERT_TRUE(commit_crop_size(s)) << c.name;
    ASSERT_TRUE(s.pending_crop) << c.name;
    EXPECT_NEAR(s.pending_crop->x, c.expected.x, 1e-5) << c.name;
    EXPECT_NEAR(s.pending_crop->y, c.expected.y, 1e-5) << c.name;
    EXPECT_NEAR(s.pending_crop->width, c.expected.width, 1e-5) << c.name;
    EXPECT_NEAR(s.pending_crop->height, c.expected.height, 1e-5) << c.name;
    EXPECT_EQ(s.tool, Tool::crop) << c.name;
    EXPECT_FALSE(s.crop_size_input) << c.name;
    EXPECT_TRUE(s.undo_stack.empty()) << c.name;
  }
}

TEST(CropSize, TextIsFilteredAndBadValuesAreDropped) {
  AnnotateState s = state_of(1000, 500);
  EXPECT_EQ(crop_size_text(s), "1000 × 500");
  begin_crop_size_input(s, false);
  EXPECT_EQ(s.crop_size_input, "1000");
  s.crop_size_input = "";
  type_crop_size(s, "4a0-0.12345");
  EXPECT_EQ(s.crop_size_input, "400.12");  // six characters, letters and signs dropped
  for (const char* bad : {"0", "", "..", "1.2.3"}) {
    s.crop_size_input = bad;
    EXPECT_FALSE(commit_crop_size(s)) << bad;
    EXPECT_FALSE(s.pending_crop) << bad;
    EXPECT_FALSE(s.crop_size_input) << bad;
  }
  s.pending_crop = Rect{0, 0, 0.4f, 0.4f};
  s.crop_percent = true;
  EXPECT_EQ(crop_size_text(s), "40 × 40");
  EXPECT_EQ(crop_box_text(s, true), "40");
}

TEST(Crop, CutsPixelsOverlaysAndCapturesWithOneUndoStep) {
  AnnotateState s = state_of(1000, 800);
  ImageOverlay o;
  o.image = std::make_shared<const std::vector<uint8_t>>(16, 1);
  o.width = o.height = 2;
  o.x = 300;
  o.y = 300;
  s.overlays.push_back(o);
  s.selected_overlay = 0;
  s.pending_crop = Rect{0.25f, 0.25f, 0.5f, 0.5f};
  const Effects e = commit_crop(s);
  EXPECT_TRUE(e.refresh);
  EXPECT_EQ(s.image.width, 500u);
  EXPECT_EQ(s.image.height, 400u);
  EXPECT_EQ(row_at(s, 0), uint8_t(200));  // row 200 is the new top
  EXPECT_FLOAT_EQ(s.overlays[0].x, 50);
  EXPECT_FLOAT_EQ(s.overlays[0].y, 100);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  EXPECT_FALSE(s.pending_crop);
  EXPECT_EQ(s.tool, Tool::select);
  EXPECT_FALSE(s.selected_overlay);
  for (const Capture& c : s.captures) EXPECT_TRUE(c.locked);

  ASSERT_TRUE(undo(s));
  EXPECT_EQ(s.image.width, 1000u);
  EXPECT_EQ(s.image.height, 800u);
  EXPECT_FLOAT_EQ(s.overlays[0].x, 300);
  EXPECT_FALSE(s.captures[0].locked);
}

// A crop on whole pixels or between them leaves one picture: the package stores it once.
TEST(Crop, TheCroppedPictureIsStoredOnce) {
  for (const Rect r : {Rect{0.25f, 0.25f, 0.5f, 0.5f}, Rect{0.2503f, 0.1f, 0.5004f, 0.6f}}) {
    SCOPED_TRACE(r.x);
    AnnotateState s = state_of(1000, 800);
    s.pending_crop = r;
    ASSERT_TRUE(commit_crop(s).refresh);
    vexil_app::shot_package::EncodedPictures pictures;
    const auto file = std::filesystem::path(::testing::TempDir()) / "cropped.glim";
    ASSERT_TRUE(vexil_app::shot_package::save_shot_package_at(file, output::package_input(s), true,
                                                              1, &pictures)
                    .ok());
    EXPECT_EQ(pictures.entries.size(), 1u);
    EXPECT_EQ(row_at(s, 0), uint8_t(r.y * 800));
    std::filesystem::remove(file);
  }
}

TEST(Crop, RevertGoesBackToTheOpenedShotWithOneUndoStep) {
  AnnotateState s = state_of(1000, 800);
  // Nothing cut yet: the whole image is marked with the crop tool, and no undo step is taken.
  s.tool = Tool::select;
  s.pending_crop = Rect{0.1f, 0.1f, 0.2f, 0.2f};
  Effects e = revert_crop(s);
  EXPECT_FALSE(e.refresh);
  EXPECT_TRUE(e.redraw);
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_EQ(s.tool, Tool::crop);
  ASSERT_TRUE(s.pending_crop);
  EXPECT_EQ(s.pending_crop->width, 1);
  EXPECT_EQ(s.pending_crop->x, 0);

  // Cropped, then drawn on: the opened pixels, one unlocked capture and the opened layers come
  // back; one undo puts the crop and the stroke back.
  s.pending_crop = Rect{0.25f, 0.25f, 0.5f, 0.5f};
  ASSERT_TRUE(commit_crop(s).refresh);
  ASSERT_TRUE(s.doc.push_pen_stroke({{0.1f, 0.1f}, {0.2f, 0.2f}}, std::nullopt, false, 0));
  const std::size_t steps = s.undo_stack.size();
  e = revert_crop(s);
  EXPECT_TRUE(e.refresh);
  EXPECT_EQ(s.image.width, 1000u);
  EXPECT_EQ(s.image.height, 800u);
  EXPECT_EQ(row_at(s, 0), uint8_t(0));
  ASSERT_EQ(s.captures.size(), 1u);
  EXPECT_EQ(s.captures[0].width, 1000u);
  EXPECT_FALSE(s.captures[0].locked);
  EXPECT_TRUE(s.doc.layers().empty());
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_EQ(s.tool, Tool::crop);
  EXPECT_EQ(s.pending_crop->height, 1);

  ASSERT_TRUE(undo(s));
  EXPECT_EQ(s.image.width, 500u);
  EXPECT_EQ(row_at(s, 0), uint8_t(200));
  EXPECT_EQ(s.doc.layers().size(), 1u);
}

TEST(Crop, ThinRectanglesKeepAPixelAndOutsideOriginsAreRefused) {
  AnnotateState s = state_of(100, 80);
  s.pending_crop = Rect{0.5f, 0, 0, 1};
  commit_crop(s);
  EXPECT_EQ(s.image.width, 1u);
  EXPECT_EQ(s.image.height, 80u);

  for (Rect outside : {Rect{-0.1f, 0, 0.5f, 0.5f}, Rect{0, 1.2f, 0.5f, 0.5f}}) {
    AnnotateState t = state_of(100, 80);
    t.pending_crop = outside;
    commit_crop(t);
    EXPECT_EQ(t.image.width, 100u);
    EXPECT_TRUE(t.undo_stack.empty());
    EXPECT_EQ(t.pending_crop, outside);
  }

  AnnotateState c = state_of(100, 80);
  c.pending_crop = Rect{0.1f, 0.1f, 0.5f, 0.5f};
  c.crop_size_input = "12";
  cancel_crop(c);
  EXPECT_FALSE(c.pending_crop);
  EXPECT_FALSE(c.crop_size_input);
  EXPECT_EQ(c.tool, Tool::select);
}

TEST(Slice, RemovesTheBandsRowsAndRefusesTinyImages) {
  const struct {
    SliceBand band;
    uint32_t height_after;
    uint8_t row_at_top;  // the row now at the band's top
    uint32_t top;
  } cases[] = {{{0.5f, 0.5f}, 99, 51, 50}, {{0.9f, 2.0f}, 90, 89, 89}};
  for (const auto& c : cases) {
    AnnotateState s = state_of(10, 100);
    s.slice_band = c.band;
    s.selected_capture = 0;
    commit_slice(s);
    EXPECT_EQ(s.image.height, c.height_after);
    EXPECT_EQ(row_at(s, c.top), c.row_at_top);
    EXPECT_EQ(s.undo_stack.size(), 1u);
    EXPECT_FALSE(s.slice_band);
    EXPECT_FALSE(s.selected_capture);
    for (const Capture& cap : s.captures) EXPECT_TRUE(cap.locked);
  }
  AnnotateState tiny = state_of(10, 2);
  tiny.slice_band = SliceBand{0.0f, 0.5f};
  commit_slice(tiny);
  EXPECT_EQ(tiny.image.height, 2u);
  EXPECT_TRUE(tiny.slice_band);
  EXPECT_TRUE(tiny.undo_stack.empty());
  cancel_slice(tiny);
  EXPECT_FALSE(tiny.slice_band);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::crop
