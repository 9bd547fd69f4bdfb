// The JSON engine of every stored record: one pretty writer, a one-pass text reader
// (Codec<T>::read) and a value-tree reader (deserialize_from_value), driven by one
// description per record (record.h) and one name table per enumeration (enum_table.h).
#pragma once

#include <string>
#include <string_view>

#include "vexil_core/json/codec.h"
#include "vexil_core/json/enum_table.h"
#include "vexil_core/json/error.h"
#include "vexil_core/json/reader.h"
#include "vexil_core/json/record.h"
#include "vexil_core/json/value.h"
#include "vexil_core/json/writer.h"
#include "vexil_core/result.h"

namespace vexil_core::json {

// The whole document for `v`; the only error is a path that is not valid UTF-8.
template <class T>
Result<std::string, std::string> to_json(const T& v) {
  Writer w;
  Codec<T>::write(w, v);
  if (w.failed()) return Err{w.error()};
  return w.finish();
}

// Reads a whole document on the text path; only whitespace may follow the value.
template <class T>
Result<T, ReadError> from_json(std::string_view text) {
  TextReader r(text);
  T out{};
  VEXIL_TRY(Codec<T>::read(r, out));
  VEXIL_TRY(r.end_document());
  return out;
}

// Reads a value of the tree (value path).
template <class T>
Result<T, ReadError> from_value(const Value& v) {
  T out{};
  VEXIL_TRY(Codec<T>::from_value(v, out));
  return out;
}

// The entry points of one value inside a larger read.
template <class T>
Status deserialize_from_value(const Value& v, T& out) {
  return Codec<T>::from_value(v, out);
}

}  // namespace vexil_core::json
