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

}  // namespace picture_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::picture
