#include "vexil_core/log_text.h"

#include <cstdint>

namespace vexil_core {

namespace {

// The length of the UTF-8 sequence at `at` when it encodes a C1 control or a character that
// reorders or hides text (the bidirectional marks, embeddings, overrides and isolates); else 0.
// Such a character would make a log line read other than it is.
size_t invisible_at(std::string_view text, size_t at, uint32_t* cp) {
  const auto b = [&](size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  if (b(0) == 0xc2 && b(1) >= 0x80 && b(1) <= 0x9f) {
    *cp = b(1);
    return 2;
  }
  if (b(0) == 0xd8 && b(1) == 0x9c) {
    *cp = 0x061c;
    return 2;
  }
  if (b(0) != 0xe2 || (b(1) != 0x80 && b(1) != 0x81) || b(2) < 0x80 || b(2) > 0xbf) return 0;
  const uint32_t c = 0x2000u | ((b(1) & 0x3fu) << 6) | (b(2) & 0x3fu);
  if ((c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
      (c >= 0x2060 && c <= 0x206f)) {
    *cp = c;
    return 3;
  }
  return 0;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    uint32_t cp = 0;
    if (const size_t n = c >= 0x80 ? invisible_at(text, i, &cp) : 0; n > 0) {
      out += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 15]);
      out += "}";
      i += n - 1;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string without_reordering(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0;
    if (const size_t n = c >= 0x80 ? invisible_at(text, i, &cp) : 0; n > 0) {
      i += n - 1;
    } else if (c >= 0x20 && c != 0x7f) {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace vexil_core
