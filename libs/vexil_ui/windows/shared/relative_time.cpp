#include "vexil_ui/windows/shared/relative_time.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>
#include <limits>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows {

namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kTwoWeeks = 14 * kDay;

}  // namespace

RelativeTimeLabel relative_time_label(int64_t then, int64_t now) {
  if (then > now) return {"time-just-now", 0};
  // Differences that overflow are far in the past: the date.
  const uint64_t s = static_cast<uint64_t>(now) - static_cast<uint64_t>(then);
  if (s < kMinute) return {"time-just-now", 0};
  if (s < kHour) return {"time-minutes-ago", s / kMinute};
  if (s < kDay) return {"time-hours-ago", s / kHour};
  if (s < 2 * kDay) return {"time-yesterday", 0};
  if (s < kTwoWeeks) return {"time-days-ago", s / kDay};
  return {};
}

std::string relative_time(int64_t then, int64_t now, const i18n::Locale& locale) {
  const RelativeTimeLabel label = relative_time_label(then, now);
  if (!label.key.empty()) {
    if (label.count == 0) return i18n::manager::lookup_message(label.key);
    return i18n::manager::lookup_message(label.key, {i18n::Arg("count", label.count)});
  }
  const QLocale q(QString::fromStdString(locale.language + "_" + locale.region));
  const QDate date = QDateTime::fromSecsSinceEpoch(then).date();
  return q.toString(date, QLocale::ShortFormat).toStdString();
}

std::string relative_time(uint64_t then) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const int64_t at = then > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                         ? std::numeric_limits<int64_t>::max()
                         : static_cast<int64_t>(then);
  return relative_time(at, now, i18n::manager::current_locale());
}

}  // namespace vexil_ui::windows
