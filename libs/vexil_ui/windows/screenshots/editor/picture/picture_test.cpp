// The working copy the picture job makes: fitted on the worker pool, shared when the shot fits,
// and installed only while the job's generation is still the editor's.
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::picture {
namespace {
namespace picture_test {

Shot grey_shot(uint32_t w, uint32_t h) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0x80);
  return shot;
}

AnnotateState editor(uint32_t w, uint32_t h) {
  return new_state(grey_shot(w, h), {}, OpeningLook{}, false);
}

TEST(PictureJob, WorkingCopyIsFittedByTheJobOrSharedWhenTheShotFits) {
  struct Case {
    uint32_t w, h, want_w, want_h;
    bool shared;
  };
  for (const Case c : {Case{4000, 3000, 1600, 1200, false}, Case{1200, 20000, 983, 16384, false},
                       Case{1600, 16384, 1600, 16384, true}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    AnnotateState s = editor(c.w, c.h);
    // Nothing is scaled on the main thread: the editor waits for the job's copy.
    EXPECT_FALSE(s.working_pixels);
    EXPECT_EQ(s.working_size, (Size{c.want_w, c.want_h}));
    const PictureJob job = picture_job(s);
    PictureResult result = compose_picture(job);
    ASSERT_FALSE(result.failed);
    ASSERT_TRUE(result.working);
    EXPECT_EQ(result.working_size, (Size{c.want_w, c.want_h}));
    EXPECT_EQ(result.working->size(), size_t(c.want_w) * c.want_h * 4);
    // A shot that fits is not copied: the working copy is the shot's own buffer.
    EXPECT_EQ(result.working == s.image.pixels, c.shared);
    ASSERT_TRUE(install_picture(s, std::move(result)));
    EXPECT_EQ(s.working_size, (Size{c.want_w, c.want_h}));
    EXPECT_EQ(s.working_pixels == s.image.pixels, c.shared);
  }
}

TEST(PictureJob, OfTwoRescalesTheSecondLandsWhicheverFinishesFirst) {
  for (const bool first_finishes_last : {false, true}) {
    SCOPED_TRACE(first_finishes_last);
    AnnotateState s = editor(4000, 3000);
    // Zooming in widens the working copy: the editor raises its generation for each rescale.
    s.working_max_width = 3200;
    ++s.working_generation;
    const PictureJob first = picture_job(s);
    s.working_max_width = 1600;
    ++s.working_generation;
    const PictureJob second = picture_job(s);
    PictureResult a = compose_picture(first);
    PictureResult b = compose_picture(second);
    EXPECT_EQ(a.working_size, (Size{3200, 2400}));
    if (first_finishes_last) {
      EXPECT_TRUE(install_picture(s, std::move(b)));
      EXPECT_FALSE(install_picture(s, std::move(a)));
    } else {
      EXPECT_FALSE(install_picture(s, std::move(a)));
      EXPECT_TRUE(install_picture(s, std::move(b)));
    }
    EXPECT_EQ(s.working_size, (Size{1600, 1200}));
    ASSERT_TRUE(s.working_pixels);
    EXPECT_EQ(s.working_pixels->size(), size_t(1600) * 1200 * 4);
  }
}

// A change of the layers alone draws over the shrunk copy of the unchanged picture, and the
// copy stays unmarked by them; a new picture of the same size (a crop, an undo) is shrunk anew.
TEST(PictureJob, ALayerChangeReusesTheShrunkPictureAndANewPictureIsShrunkAgain) {
  AnnotateState s = editor(4000, 3000);
  const PictureResult plain = compose_picture(picture_job(s));
  ASSERT_TRUE(plain.picture && plain.working);
  vexil_app::shot_annotate::ShotLayer fill;
  fill.mode = vexil_app::overlay::OverlayMode::box;
  fill.layer = vexil_app::overlay::OverlayLayer::for_mode(vexil_app::overlay::OverlayMode::box);
  fill.layer.center = {0.5f, 0.5f};
  fill.layer.size = 1.0f;
  fill.layer.aspect = 1;
  fill.layer.round = 0;
  fill.layer.opacity = 1;
  fill.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  fill.layer.color = vexil_app::overlay::OverlayColor{0xFF0000};
  s.doc.replace_layers({fill});
  const PictureResult drawn = compose_picture(picture_job(s));
  ASSERT_TRUE(drawn.picture);
  EXPECT_EQ(drawn.working, plain.working);
  const size_t middle = (size_t(drawn.picture_size.height / 2) * drawn.picture_size.width +
                         drawn.picture_size.width / 2) *
                        4;
  EXPECT_EQ((*drawn.picture)[middle + 2], 0xFF);
  // Drawing the box left the shared copy grey: the layers removed, the plain picture is back.
  s.doc.replace_layers({});
  const PictureResult again = compose_picture(picture_job(s));
  ASSERT_TRUE(again.picture);
  EXPECT_EQ(*again.picture, *plain.picture);

  s.image.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(4000) * 3000 * 4, 0x20);
  const PictureResult replaced = compose_picture(picture_job(s));
  ASSERT_TRUE(replaced.working && replaced.picture);
  EXPECT_NE(replaced.working, plain.working);
  EXPECT_EQ((*replaced.working)[0], 0x20);
  EXPECT_EQ((*replaced.picture)[middle], 0x20);
}

}  // namespace picture_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::picture
