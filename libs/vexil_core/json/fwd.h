// Light declarations for headers that only declare which records and enumerations are stored.
#pragma once

namespace vexil_core::json {

template <class T>
struct Tag {};

class EnumTable;

}  // namespace vexil_core::json
