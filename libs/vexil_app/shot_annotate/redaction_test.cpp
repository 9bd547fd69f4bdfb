// Redaction at its default strength, checked with the program's own text recognition: a phone
// number, an e-mail address and a name at 11, 14 and 20 px are read before, and after a mosaic
// or a blur drawn around them (as a user drags it, a few pixels wider than the text) nothing of
// them is read.
#include <gtest/gtest.h>

#include <string>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_capture/ocr.h"
#include "vexil_capture/testing/test_image.h"
#include "vexil_capture/testing/text_leak.h"

namespace vexil_app::shot_annotate {
namespace {
namespace redaction_test {

using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayMosaicStyle;
using vexil_capture::testing::Canvas;
using vexil_capture::testing::letters_and_digits;
using vexil_capture::testing::longest_run_read;

constexpr std::array<uint8_t, 4> kWhite = {255, 255, 255, 255};

struct Redaction {
  const char* name;
  OverlayMode mode;
  OverlayMosaicStyle style;
};

TEST(Redaction, DefaultStrengthLeavesNoTextToRead) {
  const char* texts[] = {"Call +1 (415) 555-0123", "jane.doe@example.com", "Margaret Thompson"};
  const Redaction redactions[] = {
      {"blur", OverlayMode::blur, OverlayMosaicStyle::classic},
      {"mosaic", OverlayMode::mosaic, OverlayMosaicStyle::classic},
      {"mosaic stripes", OverlayMode::mosaic, OverlayMosaicStyle::stripes},
      {"mosaic frost", OverlayMode::mosaic, OverlayMosaicStyle::frost},
      {"mosaic brick", OverlayMode::mosaic, OverlayMosaicStyle::brick},
      {"mosaic dots", OverlayMode::mosaic, OverlayMosaicStyle::dots},
      {"blur smooth", OverlayMode::mosaic, OverlayMosaicStyle::blur_smooth},
      {"blur secure", OverlayMode::mosaic, OverlayMosaicStyle::blur_secure},
  };
  for (const int px : {11, 14, 20}) {
    for (const char* text : texts) {
      const uint32_t width = 480, height = uint32_t(px) * 4;
      const int left = 40, baseline = px * 2 + px / 3;
      Canvas page = Canvas::filled(width, height, kWhite);
      const int right = vexil_capture::testing::draw_text(page, text, left, baseline, px);
      const std::string secret = letters_and_digits(text);
      // The fixture is legible: recognition reads the text before it is hidden.
      auto before = vexil_capture::recognize_text(page.bgra, width, height);
      ASSERT_TRUE(before.ok()) << before.error().message();
      EXPECT_GE(longest_run_read(*before, secret), secret.size() / 2)
          << px << " px " << text << ": read " << *before;

      // The box a user drags: 4 px beyond the glyphs on each side.
      const float bx = float(left - 4), by = float(baseline - px - 4);
      const float bw = float(right - left + 8), bh = float(px) * 1.3f + 8;
      for (const Redaction& r : redactions) {
        ShotLayer layer;
        layer.mode = r.mode;
        layer.layer = OverlayLayer::for_mode(r.mode);
        layer.layer.shape = overlay::OverlayShape::rectangle;
        layer.layer.center = {(bx + bw / 2) / float(width), (by + bh / 2) / float(height)};
        layer.layer.size = bw / float(width);
        layer.layer.aspect = bh / bw;
        layer.layer.rotate = 0;
        if (r.mode == OverlayMode::mosaic) layer.layer.content_mut().mosaic_style = r.style;
        Canvas hidden = page;
        const ShotLayer layers[] = {layer};
        composite_layers_scaled(hidden.bgra, width, height, layers, float(width), float(height),
                                float(width));
        ASSERT_NE(hidden.bgra, page.bgra) << r.name;
        auto after = vexil_capture::recognize_text(hidden.bgra, width, height);
        ASSERT_TRUE(after.ok()) << after.error().message();
        // Nothing of the text comes back: no three of its letters or digits in a row (two may
        // match by chance in what the engine makes of the blocks).
        EXPECT_LT(longest_run_read(*after, secret), 3u)
            << r.name << " at " << px << " px over \"" << text << "\" read \"" << *after << "\"";
      }
    }
  }
}

}  // namespace redaction_test
}  // namespace
}  // namespace vexil_app::shot_annotate
