// Reading what is good out of a settings document that does not read as a whole: the readable
// prefix of a cut-off text, and a record built field by field where a bad value takes its
// default. Included by the settings sources and tests only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_core/json/value.h"

namespace vexil_app::settings::salvage {

// The longest prefix of `text` that parses once its open arrays and objects are closed, cut
// after a complete member or element (a text that parses whole is returned whole). None when no
// such prefix holds an object.
std::optional<vexil_core::json::Value> parse_prefix(std::string_view text, int max_levels);

struct Salvaged {
  Settings settings;
  // Dotted paths of the values that took their defaults ("recording.countdown_secs",
  // "screenshot.fixed_size_presets.2"), in document order.
  std::vector<std::string> reset;
};

// The record of `doc` (an object), keeping every value that reads in the place of the default
// and naming each one that does not. A document too large to sort out value by value keeps what
// was read before the work ran out; the rest take their defaults and are named as well.
Salvaged read_field_by_field(const vexil_core::json::Value& doc);

// The installation id written in `text` ("installation_id": "…"), when it looks like one:
// 1 to 64 ASCII letters, digits and dashes. For texts where nothing else could be read.
std::optional<std::string> find_installation_id(std::string_view text);

}  // namespace vexil_app::settings::salvage
