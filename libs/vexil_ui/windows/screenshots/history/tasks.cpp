#include "vexil_ui/windows/screenshots/history/tasks.h"

#include <QDateTime>
#include <QImageReader>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "vexil_app/shot_delivery/load.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/relative_time.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::history {

namespace {

namespace delivery = vexil_app::shot_delivery;
namespace screenshot = vexil_app::screenshot;
using AppPtr = QPointer<state::AppState>;

std::string size_text(uint32_t w, uint32_t h) {
  return std::to_string(w) + "\u00D7" + std::to_string(h);
}

int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string clock_time(int64_t then, int64_t now) {
  // Shots of one minute differ in their seconds; those of another day need their date.
  const QDateTime at = QDateTime::fromSecsSinceEpoch(then);
  const bool today = at.date() == QDateTime::fromSecsSinceEpoch(now).date();
  return at.toString(today ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"))
      .toStdString();
}

uint32_t retention_used(uint32_t setting) { return std::max<uint32_t>(setting, 1); }

std::string entry_meta(const std::string& size, uint64_t created_unix, int64_t now,
                       const i18n::Locale& locale) {
  const int64_t then = created_unix > static_cast<uint64_t>(INT64_MAX)
                           ? INT64_MAX
                           : static_cast<int64_t>(created_unix);
  return size + " \u00B7 " + clock_time(then, now) + " \u00B7 " + relative_time(then, now, locale);
}

HistoryEntry build_entry(const ShotEntry& entry, int64_t now, const i18n::Locale& locale) {
  HistoryEntry e;
  e.path = entry.path;
  e.key = path_key(entry.path);
  e.capture_rect = entry.capture_rect;
  e.baked = entry.baked;
  e.mode = entry.mode;
  e.name = entry_name(entry.path);
  e.created_unix = entry.created_unix;
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(entry.path, ec);
  if (!ec) e.modified = static_cast<int64_t>(written.time_since_epoch().count());
  uint32_t w = entry.width, h = entry.height;
  if (delivery::is_image_path(entry.path)) {
    QImageReader reader(QString::fromStdString(entry.path.string()));
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
      w = static_cast<uint32_t>(size.width());
      h = static_cast<uint32_t>(size.height());
    }
  }
  e.size_text = size_text(w, h);
  e.meta = entry_meta(e.size_text, entry.created_unix, now, locale);
  return e;
}

FirstPage read_first_page(const Path& folder, uint32_t retention_days) {
  auto library =
      screenshot::ScreenshotLibrary::read(folder, retention_used(retention_days), std::nullopt);
  library.prune();
  std::vector<ShotEntry> all = library.list();
  FirstPage page;
  const size_t n = std::min(kPageSize, all.size());
  const int64_t now = now_seconds();
  const i18n::Locale locale = i18n::manager::current_locale();
  for (size_t i = 0; i < n; ++i) page.built.push_back(build_entry(all[i], now, locale));
  page.rest.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(n)),
                   std::make_move_iterator(all.end()));
  return page;
}

Changes read_changes(const Path& folder, uint32_t retention_days, const Listed& listed) {
  auto library =
      screenshot::ScreenshotLibrary::read(folder, retention_used(retention_days), std::nullopt);
  library.prune();
  Changes changes;
  changes.all = library.list();
  const int64_t now = now_seconds();
  const i18n::Locale locale = i18n::manager::current_locale();
  std::unordered_map<std::string, const ShotEntry*> by_key;
  for (const ShotEntry& e : changes.all) {
    std::string key = path_key(e.path);
    if (listed.known.count(key) == 0) changes.added.push_back(build_entry(e, now, locale));
    by_key.emplace(std::move(key), &e);
  }
  for (const auto& [path, modified] : listed.rows) {
    const auto it = by_key.find(path_key(path));
    if (it == by_key.end()) continue;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec || static_cast<int64_t>(written.time_since_epoch().count()) == modified) continue;
    changes.rewritten.push_back(build_entry(*it->second, now, locale));
  }
  return changes;
}

std::shared_ptr<const RenderImage> make_thumbnail(const Path& path) {
  auto image = delivery::load_thumbnail(path, kThumbWidth, kThumbHeight);
  if (!image) return nullptr;
  return render_bgra(std::move(*image));
}

void delete_from_library(const Path& folder, uint32_t retention_days,
                         const std::vector<Path>& paths, bool clear) {
  auto library = screenshot::ScreenshotLibrary::open(folder, retention_used(retention_days));
  if (clear) {
    library.clear();
    return;
  }
  library.delete_many(paths);
}

void open_entry(state::AppState& app, OpenRequest request, OpenTarget target,
                std::function<void()> loaded) {
  const bool package = vexil_app::shot_package::is_shot_package_path(request.path);
  if (target == OpenTarget::Editor && package) {
    shell::in_background([app = AppPtr(&app), path = request.path,
                          loaded = std::move(loaded)]() -> std::function<void()> {
      auto result = vexil_app::shot_package::load_shot_package(path);
      std::shared_ptr<const flow::ShotPackage> pkg;
      std::optional<PackageMessage> refused;
      if (result) {
        pkg = std::make_shared<const flow::ShotPackage>(std::move(result.value()));
      } else {
        shell::dlog::warn("shot history open package: err=" + result.error().text);
        refused = package_open_failure(result.error(), path);
      }
      return [app, pkg, refused, loaded] {
        if (loaded) loaded();
        if (app.isNull()) return;
        if (!pkg) return open_shot_toast(refused->text());
        flow::open_shot_annotate_package(*app, pkg);
      };
    });
    return;
  }
  shell::in_background([app = AppPtr(&app), request = std::move(request), target,
                        loaded = std::move(loaded)]() -> std::function<void()> {
    auto shot = delivery::load_shot_image(request.path, request.mode, request.rect, request.baked);
    std::optional<flow::ShotImage> image;
    if (shot) image = handed_image(*shot);
    return [app, image = std::move(image), target, loaded]() mutable {
      if (loaded) loaded();
      if (app.isNull()) return;
      if (!image) return open_shot_toast(i18n::manager::t("shot-failed"));
      switch (target) {
        case OpenTarget::Editor:
          return flow::open_shot_annotate_for_image(*app, std::move(*image));
        case OpenTarget::Overlay:
          return flow::present_shot(*app, std::move(*image));
        case OpenTarget::Pin:
          return flow::open_shot_pin_with(*app, std::move(*image));
      }
    };
  });
}

void copy_entry(state::AppState& app, const Path& path) {
  shell::in_background([app = AppPtr(&app), path]() -> std::function<void()> {
    // A package gives its base image; the clipboard road encodes one PNG on its own lane.
    auto shot =
        delivery::load_shot_image(path, screenshot::ShotCaptureMode::Display, std::nullopt, false);
    return [app, shot = std::move(shot), path]() mutable {
      if (app.isNull()) return;
      if (!shot) {
        shell::dlog::warn("shot history copy: err=cannot read " + path.string());
        open_shot_toast(i18n::manager::t("shot-failed"));
        return;
      }
      windows::copy_shot_to_clipboard(*app, std::move(*shot), true);
    };
  });
}

void reveal_entry(const Path& path) { reveal_in_file_manager(path, "shot history reveal"); }

}  // namespace vexil_ui::windows::screenshots::history
