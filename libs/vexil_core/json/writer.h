// The one pretty JSON writer of every stored document.
//
// Layout: two-space indent; "key": value; every member and every array element on its own line;
// a nested object or array opens on its key's line and closes at the key's indent; {} and [] when
// empty; no newline after the closing brace of the document. Strings escape only the quotation
// mark, the backslash and bytes below 0x20 (\b \t \n \f \r, else \u00xx); everything else, UTF-8
// included, is copied, except bytes that are not valid UTF-8, which are written as U+FFFD so
// that the document always reads back. Floats are the shortest text that reads back to the same
// value of the field's own width; values that are not finite are written null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_core::json {

class Writer {
 public:
  Writer();

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Writes the separator, the indent and "key": inside the open object.
  void key(std::string_view k);

  // Values. Inside an array each starts a new element line; inside an object it follows key().
  void null();
  void boolean(bool v);
  void u64(uint64_t v);
  void i64(int64_t v);
  void f32(float v);
  void f64(double v);
  void string(std::string_view s);

  // Stops the document: later writes are ignored and finish() reports the error.
  void fail(std::string message);
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

  // The document text; empty when the writer failed.
  std::string finish();

 private:
  void before_value();
  void newline_indent();
  void append_escaped(std::string_view s);

  std::string out_;
  struct Frame {
    bool is_array;
    bool any;
  };
  std::vector<Frame> frames_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace vexil_core::json
