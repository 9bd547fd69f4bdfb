#include "vexil_ui/windows/recordings/capture_bar/drops.h"

#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <system_error>

#include "vexil_app/shot_delivery/load.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/recordings/capture_bar/state.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

namespace stdfs = std::filesystem;

void failed() { open_shot_toast(i18n::manager::t("shot-failed")); }

// A regular file whose declared size is within the budget (read from its header only).
bool safe_to_decode(const stdfs::path& path) {
  std::error_code ec;
  if (!stdfs::is_regular_file(path, ec) || ec) return false;
  QImageReader reader(QString::fromStdString(path.string()));
  const QSize size = reader.size();
  if (!size.isValid()) return false;
  return static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(size.height()) <=
         kMaxDropPixels;
}

// The state the files were dropped on: guarded, as it may go while a file loads.
using AppRef = QPointer<state::AppState>;

void open_next(AppRef app, std::shared_ptr<const std::vector<std::string>> paths,
               std::size_t index);

void load_one(AppRef app, std::shared_ptr<const std::vector<std::string>> paths,
              std::size_t index) {
  const stdfs::path path = (*paths)[index];
  auto go_on = [app, paths, index] {
    if (index + 1 < paths->size())
      QTimer::singleShot(90, Qt::PreciseTimer, qApp,
                         [app, paths, index] { open_next(app, paths, index + 1); });
  };
  shell::in_background(
      [app, path, go_on]() -> std::function<void()> {
        if (vexil_app::shot_package::is_shot_package_path(path)) {
          // Only a regular file is read: anything else is refused, named, like a damaged one.
          auto loaded = vexil_app::shot_package::load_shot_package(path);
          if (!loaded)
            return [go_on, refused = package_open_failure(loaded.error(), path)] {
              open_shot_toast(refused.text());
              go_on();
            };
          auto package = std::make_shared<const flow::ShotPackage>(std::move(loaded).value());
          return [app, package, go_on] {
            if (app) flow::open_shot_annotate_package(*app, package);
            go_on();
          };
        }
        if (!safe_to_decode(path))
          return [go_on] {
            failed();
            go_on();
          };
        auto image = vexil_app::shot_delivery::load_shot_image(
            path, vexil_app::screenshot::ShotCaptureMode::Area, std::nullopt, false);
        if (!image)
          return [go_on] {
            failed();
            go_on();
          };
        auto shared = std::make_shared<flow::ShotImage>();
        shared->path = path;
        shared->width = image->width;
        shared->height = image->height;
        if (image->pixels) shared->bgra = *image->pixels;
        shared->mode = image->mode;
        return [app, shared, go_on] {
          if (app) flow::open_shot_annotate_for_image(*app, std::move(*shared));
          go_on();
        };
      },
      [go_on](const std::string&) {
        failed();
        go_on();
      });
}

void open_next(AppRef app, std::shared_ptr<const std::vector<std::string>> paths,
               std::size_t index) {
  if (index < paths->size()) load_one(std::move(app), std::move(paths), index);
}

}  // namespace

void drop_files(state::AppState& app, const std::vector<std::string>& paths) {
  auto kept = std::make_shared<std::vector<std::string>>();
  for (const std::string& p : paths)
    if (is_droppable_image(p)) kept->push_back(p);
  if (kept->empty()) {
    open_shot_toast(i18n::manager::t("shot-drop-not-image"));
    return;
  }
  shell::dlog::log_line("capture_control_bar: drop " + std::to_string(kept->size()) +
                        " image(s) \u2192 annotate");
  open_next(AppRef(&app), std::move(kept), 0);
}

}  // namespace vexil_ui::windows::recordings::capture_bar
