#include "vexil_capture/ocr_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "vexil_core/utf8.h"

namespace vexil_capture::ocr_layout {
namespace {

namespace utf8 = vexil_core::utf8;

uint32_t saturating_add(uint32_t a, uint32_t b) {
  return a > std::numeric_limits<uint32_t>::max() - b ? std::numeric_limits<uint32_t>::max()
                                                      : a + b;
}

bool blank(std::string_view s) { return utf8::trim(s).empty(); }

void drop_blank(std::vector<Observation>& observations) {
  std::erase_if(observations, [](const Observation& o) { return blank(o.text); });
}

bool is_break(char32_t c) {
  return c == ' ' || c == '&' || c == '-' || c == '/' || c == '=' || c == '?' || c == '_';
}

// The columns a character takes where a payload is drawn: a tab moves on up to four.
std::size_t columns_of(char32_t c) { return c == '\t' ? 4 : 1; }

// Cuts one line of a payload into chunks of at most n columns (at least one character each),
// preferring to end a chunk just after a break character that lies more than b characters into
// it.
std::vector<std::string> chunks(std::string_view piece, std::size_t n, std::size_t b) {
  const std::vector<utf8::Scalar> chars = utf8::decode(piece);
  const std::size_t len = chars.size();
  auto offset = [&](std::size_t k) { return k < len ? chars[k].offset : piece.size(); };
  std::vector<std::string> out;
  for (std::size_t s = 0; s < len;) {
    std::size_t fit = s, used = 0;
    while (fit < len && (fit == s || used + columns_of(chars[fit].cp) <= n))
      used += columns_of(chars[fit++].cp);
    std::size_t end = fit;
    if (fit < len) {
      for (std::size_t i = fit; i-- > s;) {
        if (is_break(chars[i].cp)) {
          if (i - s > b) end = i + 1;
          break;
        }
      }
    }
    out.emplace_back(piece.substr(offset(s), offset(end) - offset(s)));
    s = end;
  }
  return out;
}

}  // namespace

bool too_small(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
  return width < 2 || height < 2 || pixels.size() < uint64_t{width} * height * 4;
}

std::array<uint8_t, 4> edge_colour(std::span<const uint8_t> pixels, uint32_t width,
                                   uint32_t height) {
  std::vector<uint32_t> edge;
  auto take = [&](uint32_t x, uint32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, &pixels[(std::size_t{y} * width + x) * 4], 4);
    edge.push_back(v | 0xFF000000u);  // alpha is ignored: the bytes' order does not matter here
  };
  for (uint32_t x = 0; x < width; ++x) {
    take(x, 0);
    take(x, height - 1);
  }
  for (uint32_t y = 1; y + 1 < height; ++y) {
    take(0, y);
    take(width - 1, y);
  }
  std::sort(edge.begin(), edge.end());
  uint32_t best = edge.front();
  std::size_t best_run = 0;
  for (std::size_t i = 0; i < edge.size();) {
    std::size_t j = i;
    while (j < edge.size() && edge[j] == edge[i]) ++j;
    if (j - i > best_run) {
      best_run = j - i;
      best = edge[i];
    }
    i = j;
  }
  std::array<uint8_t, 4> out{};
  std::memcpy(out.data(), &best, 4);
  return out;
}

std::vector<uint8_t> shrink(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                            double scale, uint32_t& out_width, uint32_t& out_height) {
  out_width = std::max(2u, uint32_t(std::lround(width * scale)));
  out_height = std::max(2u, uint32_t(std::lround(height * scale)));
  std::vector<uint8_t> out(std::size_t{out_width} * out_height * 4);
  for (uint32_t y = 0; y < out_height; ++y) {
    const uint32_t y0 = uint32_t(uint64_t{y} * height / out_height);
    const uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t{y + 1} * height / out_height));
    for (uint32_t x = 0; x < out_width; ++x) {
      const uint32_t x0 = uint32_t(uint64_t{x} * width / out_width);
      const uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t{x + 1} * width / out_width));
      uint64_t sum[4] = {0, 0, 0, 0};
      for (uint32_t sy = y0; sy < y1; ++sy)
        for (uint32_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += pixels[(std::size_t{sy} * width + sx) * 4 + c];
      const uint64_t n = uint64_t{y1 - y0} * (x1 - x0);
      for (int c = 0; c < 4; ++c)
        out[(std::size_t{y} * out_width + x) * 4 + c] = uint8_t(sum[c] / n);
    }
  }
  return out;
}

PreparedImage prepare(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                      Channels channels, uint32_t min_side) {
  // The byte of an input pixel that goes first in the output, and the one that goes third.
  const int first = channels == Channels::Rgba ? 2 : 0;
  const int third = 2 - first;
  // The margin continues the page's own background: a margin in any other colour (the page's
  // mean, say) is a frame around the text that the layout pass reads as part of the page, and a
  // bold heading that darkens the mean was read as Latin letters inside it.
  const std::array<uint8_t, 4> edge = edge_colour(pixels, width, height);
  const uint8_t background[4] = {edge[size_t(first)], edge[1], edge[size_t(third)], 255};

  const uint32_t pw = saturating_add(width, 2 * MARGIN);
  const uint32_t ph = saturating_add(height, 2 * MARGIN);
  const uint32_t m = std::max(pw, ph);
  const uint32_t f = m < min_side ? (m + min_side - 1) / m : 1;

  PreparedImage out;
  out.channels = channels;
  out.width = pw * f;
  out.height = ph * f;
  out.input_width = width;
  out.input_height = height;
  out.factor = f;
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  const std::size_t stride = std::size_t{out.width} * 4;

  auto put = [](uint8_t*& at, const uint8_t* px, uint32_t times) {
    for (uint32_t k = 0; k < times; ++k, at += 4) std::memcpy(at, px, 4);
  };
  // Each row of the padded image is made once, in place and enlarged f times sideways by
  // repeating pixels, then copied into the f - 1 rows that repeat it.
  for (uint32_t y = 0; y < ph; ++y) {
    uint8_t* const row = &out.pixels[std::size_t{y} * f * stride];
    uint8_t* at = row;
    if (y < MARGIN || y >= MARGIN + height) {
      put(at, background, out.width);
    } else {
      put(at, background, MARGIN * f);
      const uint8_t* source = &pixels[(std::size_t{y} - MARGIN) * width * 4];
      for (uint32_t x = 0; x < width; ++x, source += 4) {
        const uint8_t px[4] = {source[first], source[1], source[third], 255};
        put(at, px, f);
      }
      put(at, background, MARGIN * f);
    }
    for (uint32_t k = 1; k < f; ++k) std::memcpy(row + k * stride, row, stride);
  }
  return out;
}

PixelRect map_box(const PreparedImage& image, const NormBox& box) {
  const double pw = image.width, ph = image.height, f = image.factor;
  const double w = image.input_width, h = image.input_height;
  const double margin = MARGIN;
  PixelRect r;
  r.left = std::clamp(box.x * pw / f - margin, 0.0, w);
  r.top = std::clamp((1.0 - box.y - box.h) * ph / f - margin, 0.0, h);
  r.width = std::min(std::max(box.w * pw / f, 1.0), std::max(w - r.left, 1.0));
  r.height = std::min(std::max(box.h * ph / f, 1.0), std::max(h - r.top, 1.0));
  return r;
}

NormBox norm_box(const PreparedImage& image, double left, double top, double right, double bottom) {
  const double pw = image.width, ph = image.height;
  return {left / pw, 1.0 - bottom / ph, (right - left) / pw, (bottom - top) / ph};
}

OcrLayout text_lines(const PreparedImage& image, std::vector<Observation> observations) {
  drop_blank(observations);
  // Higher in the image first (larger y from the bottom).
  std::stable_sort(observations.begin(), observations.end(),
                   [](const Observation& a, const Observation& b) { return a.box.y > b.box.y; });

  std::vector<std::vector<const Observation*>> groups;
  for (const Observation& o : observations) {
    if (!groups.empty()) {
      const Observation& first = *groups.back().front();
      if (std::fabs(o.box.y - first.box.y) <= std::max(o.box.h, first.box.h) / 2) {
        groups.back().push_back(&o);
        continue;
      }
    }
    groups.push_back({&o});
  }

  OcrLayout layout;
  const float w = static_cast<float>(image.input_width);
  const float h = static_cast<float>(image.input_height);
  for (auto& group : groups) {
    std::stable_sort(group.begin(), group.end(), [](const Observation* a, const Observation* b) {
      return a->box.x < b->box.x;
    });
    std::string text;
    float left = std::numeric_limits<float>::infinity(), top = left;
    float right = -left, bottom = -left;
    for (const Observation* o : group) {
      if (o != group.front()) text.push_back(' ');
      text += o->text;
      const PixelRect r = map_box(image, o->box);
      const auto l = static_cast<float>(r.left), t = static_cast<float>(r.top);
      const auto bw = static_cast<float>(r.width), bh = static_cast<float>(r.height);
      left = std::min(left, l);
      top = std::min(top, t);
      right = std::max(right, l + bw);
      bottom = std::max(bottom, t + bh);
    }
    if (blank(text)) continue;
    OcrLine line{std::move(text), 0, 0, w, h};
    if (left < right && top < bottom) {
      line.x = left;
      line.y = top;
      line.width = std::max(right - left, 1.0f);
      line.height = std::max(bottom - top, 1.0f);
    }
    layout.lines.push_back(std::move(line));
  }
  return layout;
}

OcrLayout qr_lines(const PreparedImage& image, std::vector<Observation> observations) {
  constexpr float LINE_HEIGHT = 22, LINE_STEP = 26;
  drop_blank(observations);
  std::stable_sort(observations.begin(), observations.end(),
                   [](const Observation& a, const Observation& b) {
                     if (a.box.y > b.box.y) return true;
                     if (b.box.y > a.box.y) return false;
                     return a.box.x < b.box.x;
                   });

  OcrLayout layout;
  const float w = static_cast<float>(image.input_width);
  const float h = static_cast<float>(image.input_height);
  const float lowest = std::max(h - LINE_HEIGHT, 0.0f);
  for (const Observation& o : observations) {
    const PixelRect r = map_box(image, o.box);
    const auto left = static_cast<float>(r.left), top = static_cast<float>(r.top);
    const auto code_width = static_cast<float>(r.width);
    const float x = std::min(left, std::max(w - 8, 0.0f));
    const float room = w - x;
    const float line_width = std::max(std::min(std::max(room - 12, code_width), room), 48.0f);
    const auto n = static_cast<std::size_t>(std::clamp(std::floor(line_width / 11), 12.0f, 96.0f));
    const std::size_t b = n * 86 / 256;

    float y = std::min(top, lowest);
    std::string_view payload = o.text;
    const std::size_t first = layout.lines.size();
    while (true) {
      const auto nl = payload.find('\n');
      const std::string_view piece = payload.substr(0, nl);
      if (!piece.empty()) {
        // A payload is wrapped only to be drawn: its pieces join again without a break.
        for (std::string& chunk : chunks(piece, n, b)) {
          layout.lines.push_back(OcrLine{std::move(chunk), x, y, line_width, LINE_HEIGHT, ""});
          y = std::min(y + LINE_STEP, lowest);
        }
      }
      if (nl == std::string_view::npos) break;
      // The payload's own line breaks, empty lines included, stay in what is copied.
      if (layout.lines.size() > first) layout.lines.back().joiner.push_back('\n');
      payload.remove_prefix(nl + 1);
    }
    // The next code's lines follow on a line of their own.
    if (layout.lines.size() > first) layout.lines.back().joiner = "\n";
  }
  return layout;
}

}  // namespace vexil_capture::ocr_layout
