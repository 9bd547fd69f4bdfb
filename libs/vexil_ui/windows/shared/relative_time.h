// How long ago a moment was, as lists of shots show it: "Just now", "5 minutes ago",
// "Yesterday", "3 days ago", and from 14 days on the date. Pure apart from the catalogue lookup:
// the clock and the locale of the date are passed in. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexil_ui::i18n {
struct Locale;
}

namespace vexil_ui::windows {

// Which label a moment `then` gets at `now` (whole seconds since the epoch): a message id with
// its count (minutes, hours or days; 0 for the messages without one), or an empty id for the
// date. "Yesterday" is 24 to 48 hours ago, not the calendar day before; a moment later than now
// is "Just now".
struct RelativeTimeLabel {
  std::string_view key;
  uint64_t count = 0;
  friend bool operator==(const RelativeTimeLabel&, const RelativeTimeLabel&) = default;
};
RelativeTimeLabel relative_time_label(int64_t then, int64_t now);

// The label in the current catalogue; a date is the short date of `locale` in the local time
// zone.
std::string relative_time(int64_t then, int64_t now, const i18n::Locale& locale);
// The same at the wall clock's now, with the current language's date. `then` above the largest
// signed value counts as later than now.
std::string relative_time(uint64_t then);

}  // namespace vexil_ui::windows
