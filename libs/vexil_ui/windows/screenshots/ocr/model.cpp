#include "vexil_ui/windows/screenshots/ocr/model.h"

#include <algorithm>
#include <cctype>

namespace vexil_ui::windows::screenshots::ocr {

namespace {

bool inside_char(std::string_view text, size_t byte) {
  return byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80;
}

std::pair<Caret, Caret> ordered(const OcrSelection& s) {
  return s.anchor <= s.head ? std::pair{s.anchor, s.head} : std::pair{s.head, s.anchor};
}

}  // namespace

std::pair<double, double> content_size(const Rect& capture) {
  return {std::max(capture.width, kMinContent), std::max(capture.height, kMinContent)};
}

Rect window_rect(const Rect& capture) {
  const auto [w, h] = content_size(capture);
  return {capture.x, std::max(capture.y - kStripHeight, 0.0), w, h + kStripHeight + kToolbarHeight};
}

double text_width(std::string_view text, double font_size) {
  double width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation bytes belong to the character before
    // A tab moves up to four spaces on; counted as four.
    width += font_size * (c == '\t' ? 4 * 0.55 : c < 0x80 ? 0.55 : 1.05);
  }
  return width;
}

std::optional<LineBox> fit_line(const vexil_capture::OcrLine& line, uint32_t shot_pixel_width,
                                double capture_width) {
  const double scale = std::max(double(shot_pixel_width) / std::max(capture_width, 1.0), 1.0);
  LineBox box;
  box.height = std::max(double(line.height), 8.0) / scale;
  box.font_size = std::min(std::max(0.82 * box.height, 9.0), 64.0);
  box.recognised_width = std::max(double(line.width), 4.0) / scale;
  box.width = std::max(text_width(line.text, box.font_size), box.recognised_width);
  if (box.height < 4 || box.width < 2) return std::nullopt;
  box.left = line.x / scale;
  box.top = line.y / scale;
  return box;
}

bool has_selection(const OcrSelection& s, bool translate) {
  if (translate) return true;
  return s.kind == OcrSelection::Kind::All ||
         (s.kind == OcrSelection::Kind::Range && s.anchor != s.head);
}

std::optional<std::pair<size_t, size_t>> covered_range(const OcrSelection& s, size_t index,
                                                       std::string_view text) {
  const size_t len = text.size();
  if (s.kind == OcrSelection::Kind::All)
    return len > 0 ? std::optional(std::pair<size_t, size_t>{0, len}) : std::nullopt;
  if (s.kind != OcrSelection::Kind::Range) return std::nullopt;
  const auto [from, to] = ordered(s);
  if (from.line == index && to.line == index) {
    const size_t end = std::min(to.byte, len);
    if (from.byte < end) return std::pair{from.byte, end};
  } else if (index == from.line && from.line < to.line) {
    if (from.byte < len) return std::pair{from.byte, len};
  } else if (index == to.line && to.line > from.line) {
    const size_t end = std::min(to.byte, len);
    if (end > 0) return std::pair<size_t, size_t>{0, end};
  } else if (from.line < index && index < to.line) {
    if (len > 0) return std::pair<size_t, size_t>{0, len};
  }
  return std::nullopt;
}

std::optional<std::string> selection_text(const OcrSelection& s,
                                          const std::vector<vexil_capture::OcrLine>& lines) {
  if (s.kind == OcrSelection::Kind::None) return std::nullopt;
  if (s.kind == OcrSelection::Kind::All) {
    vexil_capture::OcrLayout layout{lines};
    return layout.text();
  }
  const auto [from, to] = ordered(s);
  if (from.line == to.line) {
    if (from.line >= lines.size()) return std::nullopt;
    const std::string& text = lines[from.line].text;
    const size_t start = std::min(from.byte, text.size());
    const size_t end = std::min(to.byte, text.size());
    if (end < start || inside_char(text, start) || inside_char(text, end) || start == end)
      return std::nullopt;
    return text.substr(start, end - start);
  }
  std::string out;
  bool first = true;
  for (size_t i = from.line; i <= to.line && i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    size_t start = 0, end = text.size();
    if (i == from.line) start = std::min(from.byte, text.size());
    if (i == to.line) end = std::min(to.byte, text.size());
    if ((i == from.line && inside_char(text, start)) || (i == to.line && inside_char(text, end)))
      continue;
    if (!first) out += lines[i - 1].joiner;
    out.append(text, start, end - start);
    first = false;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool worth_copying(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

std::string joined_words(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::pair<double, double> menu_position(double x, double y, double w, double h) {
  double left = x, top = y;
  if (x + kMenuWidth > w - 6) left = std::max(w - kMenuWidth - 6, 6.0);
  if (y + kMenuHeight > h - 6) top = std::max(y - kMenuHeight, 6.0);
  return {left, top};
}

Backdrop backdrop(bool translate, bool busy, bool show_original, bool has_translated) {
  using P = Backdrop::Picture;
  if (!translate) {
    if (show_original) return {P::Shot, true, true, "shot-ocr-blank", "square"};
    return {P::None, true, false, "shot-original", "image"};
  }
  if (busy || show_original) return {P::Shot, false, true, "shot-translate-result", "globe"};
  return {has_translated ? P::Translated : P::Shot, false, false, "shot-original", "image"};
}

const char* lang_key(vexil_app::settings::TranslateLang lang) {
  static const char* keys[] = {"shot-lang-zh-hans", "shot-lang-en", "shot-lang-ja", "shot-lang-ko",
                               "shot-lang-zh-hant"};
  const auto code = static_cast<uint8_t>(lang);
  return code < 5 ? keys[code] : keys[1];
}

std::vector<uint8_t> display_pixels(const std::vector<uint8_t>& bgra, uint32_t& width,
                                    uint32_t& height) {
  if (width < 2) width = 1;
  if (height < 2) height = 1;
  const size_t need = size_t{width} * height * 4;
  if (bgra.size() >= need) return std::vector<uint8_t>(bgra.begin(), bgra.begin() + long(need));
  std::vector<uint8_t> black(need, 0);
  for (size_t i = 3; i < need; i += 4) black[i] = 255;
  return black;
}

}  // namespace vexil_ui::windows::screenshots::ocr
