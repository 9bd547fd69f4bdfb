#include "vexil_core/json/writer.h"

#include <cassert>
#include <charconv>

#include "vexil_core/json/number_format.h"
#include "vexil_core/utf8.h"

namespace vexil_core::json {

Writer::Writer() {
  out_.reserve(128);
  frames_.reserve(16);
}

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(frames_.size() * 2, ' ');
}

void Writer::before_value() {
  if (frames_.empty() || !frames_.back().is_array) return;  // top level, or after key()
  Frame& f = frames_.back();
  if (f.any) out_ += ',';
  f.any = true;
  newline_indent();
}

void Writer::key(std::string_view k) {
  if (failed_) return;
  assert(!frames_.empty() && !frames_.back().is_array && "key() outside an object");
  Frame& f = frames_.back();
  if (f.any) out_ += ',';
  f.any = true;
  newline_indent();
  append_escaped(k);
  out_ += ": ";
}

void Writer::begin_object() {
  if (failed_) return;
  before_value();
  out_ += '{';
  frames_.push_back({false, false});
}

void Writer::end_object() {
  if (failed_) return;
  assert(!frames_.empty() && !frames_.back().is_array);
  bool any = frames_.back().any;
  frames_.pop_back();
  if (any) newline_indent();
  out_ += '}';
}

void Writer::begin_array() {
  if (failed_) return;
  before_value();
  out_ += '[';
  frames_.push_back({true, false});
}

void Writer::end_array() {
  if (failed_) return;
  assert(!frames_.empty() && frames_.back().is_array);
  bool any = frames_.back().any;
  frames_.pop_back();
  if (any) newline_indent();
  out_ += ']';
}

void Writer::null() {
  if (failed_) return;
  before_value();
  out_ += "null";
}

void Writer::boolean(bool v) {
  if (failed_) return;
  before_value();
  out_ += v ? "true" : "false";
}

void Writer::u64(uint64_t v) {
  if (failed_) return;
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::i64(int64_t v) {
  if (failed_) return;
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::f32(float v) {
  if (failed_) return;
  before_value();
  append_float(out_, v, FloatStyle::F32);
}

void Writer::f64(double v) {
  if (failed_) return;
  before_value();
  append_float(out_, v, FloatStyle::F64);
}

void Writer::string(std::string_view s) {
  if (failed_) return;
  before_value();
  append_escaped(s);
}

void Writer::append_escaped(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  size_t run = 0;  // start of the current run of bytes that need no escape
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // A byte that starts no well-formed UTF-8 sequence would make the document unreadable:
      // it is written as U+FFFD.
      size_t len = utf8::sequence_length(s, i);
      if (len > 0) {
        i += len - 1;
        continue;
      }
      out_.append(s.data() + run, i - run);
      run = i + 1;
      out_ += "\xEF\xBF\xBD";
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\r':
        out_ += "\\r";
        break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(s.data() + run, s.size() - run);
  out_ += '"';
}

void Writer::fail(std::string message) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(message);
}

std::string Writer::finish() {
  if (failed_) return {};
  assert(frames_.empty() && "document finished with open objects or arrays");
  return std::move(out_);
}

}  // namespace vexil_core::json
