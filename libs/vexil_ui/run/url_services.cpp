#include "vexil_ui/run/url_services.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "vexil_capture/content.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::run::url_commands {

namespace {

using vexil_app::url_scheme::UrlRegion;
using Area = vexil_capture::CaptureTarget::Area;

std::optional<UrlServices>& override_services() {
  static std::optional<UrlServices> s;
  return s;
}

int32_t saturating_add(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

UrlServices UrlServices::system() {
  UrlServices s;
  // The capture's own display list: a display number names the same monitor on every road.
  s.displays = [] {
    std::vector<UrlDisplay> displays;
    if (auto content = vexil_capture::cached_shareable_content()) {
      for (size_t i = 0; i < (*content)->displays.size(); ++i) {
        const auto& b = (*content)->displays[i].bounds;
        displays.push_back({vexil_capture::display_id_at(**content, i),
                            QRect(int(std::lround(b.x)), int(std::lround(b.y)),
                                  int(std::lround(b.width)), int(std::lround(b.height)))});
      }
    }
    return displays;
  };
  s.pointer = [] { return QCursor::pos(); };
  s.choose_file = [](const QString& prompt, const std::filesystem::path& folder,
                     std::function<void(std::optional<std::string>)> answer) {
    namespace choosers = windows::choosers;
    windows::choosers::choose(
        {windows::choosers::Kind::OpenImage, prompt, {}, {}}, folder,
        [answer = std::move(answer)](std::optional<std::filesystem::path> chosen) {
          answer(chosen ? std::optional(chosen->string()) : std::nullopt);
        });
  };
  s.toast = [](const char* key, const i18n::Args& args) {
    windows::open_shot_toast(QString::fromStdString(i18n::manager::lookup_message(key, args)));
  };
  return s;
}

void set_services(std::optional<UrlServices> s) { override_services() = std::move(s); }

const UrlServices& services() {
  static const UrlServices system = UrlServices::system();
  return override_services() ? *override_services() : system;
}

Area make_global(const UrlRegion& region, std::optional<uint32_t> display, const UrlServices& s) {
  const std::vector<UrlDisplay> displays = s.displays();
  QPoint origin(0, 0);
  if (display) {
    const uint32_t id = *display == 0 ? 0 : *display - 1;
    for (const UrlDisplay& d : displays)
      if (d.id == id) origin = d.frame.topLeft();
  } else if (!displays.empty()) {
    origin = displays.front().frame.topLeft();
    const QPoint at = s.pointer();
    for (const UrlDisplay& d : displays) {
      if (d.frame.contains(at)) {
        origin = d.frame.topLeft();
        break;
      }
    }
  }
  return Area{saturating_add(region.x, origin.x()), saturating_add(region.y, origin.y()),
              region.width, region.height};
}

}  // namespace vexil_ui::run::url_commands
