// The editor's file commands, each on the worker pool with its outcome told by a toast.
#include "vexil_ui/windows/screenshots/editor/file_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <memory>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_core/log_text.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/keeper.h"
#include "vexil_ui/windows/screenshots/editor/output/export_choices.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/output/file_menu.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/output/share_file.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/status_line.h"
#include "vexil_ui/windows/screenshots/ocr/opener.h"
#include "vexil_ui/windows/shared/choosers.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// One clipboard entry, the PNG (its bytes made off the main thread and shared, not copied), and
// the toast saying so.
void put_png_on_clipboard(const QByteArray& png) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), png);
  QGuiApplication::clipboard()->setMimeData(data);
  open_shot_toast(i18n::manager::t("shot-copied"));
}

}  // namespace

FileCommands::FileCommands(FileCommandsHost host, QObject* parent)
    : QObject(parent), host_(std::move(host)), state_(*host_.state) {}

std::shared_ptr<JobProgress> FileCommands::begin_busy(BusyJob job) {
  return host_.status_line->begin_busy(job);
}

void FileCommands::copy_picture() {
  if (state_.saving) return;
  end_edits();
  state_.open_menu = false;
  const std::shared_ptr<JobProgress> progress = begin_busy(BusyJob::Copy);
  if (host_.app && host_.app->settings.screenshot.annotate_done_action !=
                       vexil_app::settings::AnnotateDoneAction::Copy) {
    host_.app->settings.screenshot.annotate_done_action =
        vexil_app::settings::AnnotateDoneAction::Copy;
    host_.app->write_settings();
  }
  QPointer<FileCommands> self(this);
  auto failed = [self](const std::string&) {
    if (self.isNull()) return;
    self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  shell::in_background(
      [job = output::output_job(state_), self, progress]() -> std::function<void()> {
        std::shared_ptr<const QByteArray> png;
        if (const auto encoded = output::render_output_png(job, progress.get()))
          png = std::make_shared<const QByteArray>(reinterpret_cast<const char*>(encoded->data()),
                                                   qsizetype(encoded->size()));
        return [self, png = std::move(png)] {
          if (self.isNull()) return;
          self->state_.saving = false;
          if (!png) {
            shell::dlog::warn("shot annotate: copy: err=composition failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          put_png_on_clipboard(*png);
        };
      },
      failed);
  sync();
}

void FileCommands::save_package() {
  if (state_.saving) return;
  end_edits();
  state_.open_menu = false;
  if (state_.package_path) return save_package_to(*state_.package_path, true);
  const std::filesystem::path shots =
      host_.app ? host_.app->settings.screenshot.screenshot_dir() : std::filesystem::path();
  const std::filesystem::path folder = output::default_save_dir(state_, shots);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  state_.saving = true;
  choosers::Request request;
  request.kind = choosers::Kind::SavePackage;
  request.title = i18n::manager::t("shot-save");
  request.file_name = QString::fromStdString(output::suggested_package_name(state_, folder));
  QPointer<FileCommands> self(this);
  choosers::choose(request, folder, [self](std::optional<std::filesystem::path> chosen) {
    if (self.isNull()) return;
    self->state_.saving = false;
    if (!chosen || chosen->empty()) return self->sync();
    // A name the user chose replaces its file; an extension the save changes never does.
    const bool replace = vexil_app::shot_package::is_shot_package_path(*chosen);
    self->save_package_to(*chosen, replace);
  });
}

void FileCommands::save_package_to(const std::filesystem::path& path, bool replace) {
  if (state_.saving) return;
  begin_busy(BusyJob::Save);
  const uint64_t now = output::package_clock()();
  vexil_app::settings::Settings settings =
      host_.app ? host_.app->settings : vexil_app::settings::Settings{};
  QPointer<FileCommands> self(this);
  auto failed = [self](const std::string&) {
    if (self.isNull()) return;
    self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  const uint64_t edits = state_.edits;
  shell::in_background(
      [input = output::package_input(state_), path, replace, now, settings = std::move(settings),
       self, edits]() -> std::function<void()> {
        auto saved = vexil_app::shot_package::save_shot_package_at(path, input, replace, now);
        vexil_app::shot_package::PackageError error;
        std::optional<std::filesystem::path> written;
        if (saved) {
          written = saved.value();
          // The history entry is a convenience: the package on disk is what counts.
          auto recorded = vexil_app::screenshot::ScreenshotPipeline::record_saved(
              *written, input.width, input.height, input.mode, input.capture_rect, settings);
          if (!recorded)
            shell::dlog::warn("shot annotate: history of " + written->string() + " failed");
        } else {
          error = saved.error();
        }
        return [self, path, written, error, now, edits] {
          if (self.isNull()) return;
          auto& st = self->state_;
          st.saving = false;
          if (!written) {
            shell::dlog::warn("shot annotate: save package " +
                              vexil_core::escape_controls(path.string()) +
                              ": err=" + vexil_core::escape_controls(error.text));
            open_shot_toast(package_save_failure(error, path).text());
            return self->sync();
          }
          // The saved package holds the work: no copy of it needs keeping until it changes.
          if (self->host_.keeper != nullptr && st.edits == edits) self->host_.keeper->saved(edits);
          if (st.created_at == 0) st.created_at = now;
          st.package_path = *written;
          open_shot_toast(i18n::manager::t("shot-package-saved"));
          self->sync();
        };
      },
      failed);
}

void FileCommands::open_file() {
  end_edits();
  state_.open_menu = false;
  if (host_.app.isNull()) return;
  choosers::Request request;
  request.kind = choosers::Kind::OpenImage;
  request.title = i18n::manager::t("shot-open");
  QPointer<FileCommands> self(this);
  choosers::choose(request, host_.app->settings.screenshot.screenshot_dir(),
                   [self](std::optional<std::filesystem::path> chosen) {
                     if (self.isNull() || !chosen || chosen->empty() || !self->on_open_file_)
                       return;
                     self->on_open_file_(*chosen);
                   });
}

void FileCommands::open_file_menu() {
  if (state_.popover == Popover::Menu) return;
  state_.popover = Popover::Menu;
  // Every command runs after the menu closed.
  QPointer<FileCommands> self(this);
  auto later = [self](void (FileCommands::*command)()) {
    return [self, command] {
      QTimer::singleShot(0, self, [self, command] {
        if (!self.isNull()) (self.data()->*command)();
      });
    };
  };
  QMenu* menu =
      output::make_file_menu(*host_.palette,
                             {later(&FileCommands::open_file), later(&FileCommands::open_export),
                              later(&FileCommands::save_package),
                              later(&FileCommands::copy_picture), later(&FileCommands::share),
                              [self] {
                                QTimer::singleShot(0, self, [self] {
                                  if (!self.isNull()) self->host_.window->close();
                                });
                              }},
                             host_.window);
  connect(menu, &QMenu::aboutToHide, this, [this] {
    if (state_.popover == Popover::Menu) state_.popover.reset();
    sync();
  });
  menu->popup(host_.menu_button->mapToGlobal(QPoint(0, 36)));
  sync();
}

void FileCommands::share() {
  if (state_.saving || host_.app.isNull()) return;
  end_edits();
  state_.open_menu = false;
  const std::shared_ptr<JobProgress> progress = begin_busy(BusyJob::Share);
  const std::string stem = state_.image.path
                               ? state_.image.path->stem().string()
                               : vexil_app::screenshot::next_shot_path({}).stem().string();
  QPointer<FileCommands> self(this);
  auto done = [self](std::optional<std::filesystem::path> path) {
    if (self.isNull()) return;
    self->state_.saving = false;
    self->sync();
    if (!path) {
      open_shot_toast(i18n::manager::t("shot-share-failed"));
      return;
    }
    QMenu* menu = output::make_share_menu(*self->host_.palette, *path, self->host_.window);
    menu->popup(self->host_.menu_button->mapToGlobal(QPoint(0, 36)));
  };
  shell::in_background(
      [job = output::output_job(state_), name = output::share_file_name(stem), done,
       progress]() -> std::function<void()> {
        std::optional<std::filesystem::path> path;
        const std::filesystem::path root = output::share_root();
        output::remove_old_shares(root, std::filesystem::file_time_type::clock::now());
        if (auto png = output::render_output_png(job, progress.get())) {
          auto written = output::write_share_file(root, name, *png);
          if (written)
            path = std::move(*written);
          else
            shell::dlog::warn("shot annotate: share: err=" + written.error());
        } else {
          shell::dlog::warn("shot annotate: share: err=composition failed");
        }
        return [done, path = std::move(path)] { done(path); };
      },
      [done](const std::string& why) {
        shell::dlog::warn("shot annotate: share: err=" + why);
        done(std::nullopt);
      });
  sync();
}

FileCommands::Recognizer& FileCommands::recognizer() {
  static Recognizer engine = [](std::span<const uint8_t> bgra, uint32_t width, uint32_t height) {
    return vexil_capture::recognize_layout(bgra, width, height);
  };
  return engine;
}

void FileCommands::recognize_text() {
  if (state_.saving || host_.app.isNull()) return;
  // Text being typed stays out: the bare shot is what is read.
  begin_busy(BusyJob::Recognize);
  state_.notice = "shot-annotate-working";
  QPointer<FileCommands> self(this);
  QPointer<state::AppState> app(host_.app.data());
  auto finish = [self] {
    if (self.isNull()) return;
    self->state_.saving = false;
    self->state_.notice.reset();
    self->sync();
  };
  Shot source = state_.image;
  if (source.rect.width < 1 || source.rect.height < 1) {
    // A shot opened from a file has no place on the screen: the text window lies over the
    // picture where the editor shows it.
    if (const auto shown = canvas::image_rect(state_)) {
      const QPoint at =
          host_.window->mapToGlobal(QPoint(int(std::lround(shown->x)), int(std::lround(shown->y))));
      source.rect.x = at.x();
      source.rect.y = at.y();
      source.rect.width = shown->width;
      source.rect.height = shown->height;
    }
  }
  shell::in_background(
      [source = std::move(source), engine = recognizer(), app, finish]() -> std::function<void()> {
        const std::span<const uint8_t> bgra =
            source.pixels ? std::span<const uint8_t>(*source.pixels) : std::span<const uint8_t>();
        auto result = engine(bgra, source.width, source.height);
        return [app, finish, source, result = std::move(result)]() mutable {
          finish();
          if (!result) {
            shell::dlog::warn("annotate ocr: capture failed: " + result.error().message());
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          if (result->is_blank()) {
            open_shot_toast(i18n::manager::t("shot-ocr-empty"));
            return;
          }
          // The window opens even when the editor was closed meanwhile.
          if (!app.isNull()) screenshots::ocr::open_shot_ocr(*app, source, std::move(*result));
        };
      },
      [finish](const std::string& why) {
        finish();
        shell::dlog::warn("annotate ocr: " + why);
        open_shot_toast(i18n::manager::t("shot-failed"));
      });
  sync();
}

void FileCommands::pin() {
  if (state_.saving || host_.app.isNull()) return;
  end_edits();
  state_.open_menu = false;
  begin_busy(BusyJob::Pin);
  QPointer<FileCommands> self(this);
  QPointer<state::AppState> app(host_.app.data());
  auto failed = [self](const std::string&) {
    if (!self.isNull()) self->state_.saving = false;
    open_shot_toast(i18n::manager::t("shot-failed"));
  };
  shell::in_background(
      [job = output::output_job(state_), source = state_.image, self,
       app]() -> std::function<void()> {
        auto picture = output::compose_output(job);
        std::optional<Shot> shot;
        if (picture) shot = output::pin_shot(source, std::move(*picture));
        return [self, app, shot = std::move(shot)]() mutable {
          if (!self.isNull()) self->state_.saving = false;
          if (!shot) {
            shell::dlog::warn("shot annotate: pin: err=composition failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          if (app.isNull()) return;
          // The pin keeps the unedited picture as its original.
          flow::open_shot_pin_with(*app, handed_image(*shot));
          if (self.isNull()) return;
          self->state_.close_copy_done = true;
          self->host_.window->close();
        };
      },
      failed);
  sync();
}

void FileCommands::open_export() {
  if (state_.saving || !export_sheet_.isNull()) return;
  end_edits();
  state_.open_menu = false;
  const vexil_app::settings::ScreenshotSettings remembered =
      host_.app ? host_.app->settings.screenshot : vexil_app::settings::ScreenshotSettings{};
  auto* sheet =
      new output::ExportSheet(output::prime_export(remembered, !state_.overlays.empty()),
                              output::output_size_of(state_), *host_.palette, host_.window);
  if (!state_.overlays.empty()) sheet->offer_gif(overlays::flash_interval(state_));
  export_sheet_ = sheet;
  sheet->setGeometry(host_.window->rect());
  sheet->on_cancel([this] { close_export(); });
  sheet->on_export([this](output::ExportChoices choices) {
    close_export();
    start_export(choices);
  });
  sheet->show();
  sheet->raise();
  sheet->setFocus();
  sync();
}

output::ExportSheet* FileCommands::export_sheet() const { return export_sheet_.data(); }

void FileCommands::close_export() {
  if (export_sheet_.isNull()) return;
  export_sheet_->hide();
  export_sheet_->deleteLater();
  export_sheet_ = nullptr;
  host_.window->setFocus();
}

void FileCommands::start_export(const output::ExportChoices& choices) {
  if (state_.saving) return;
  const std::filesystem::path shots =
      host_.app ? host_.app->settings.screenshot.screenshot_dir() : std::filesystem::path();
  if (host_.app) {
    output::store_export(host_.app->settings.screenshot, choices);
    host_.app->write_settings();
  }
  const std::filesystem::path folder = output::default_save_dir(state_, shots);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path name = state_.image.path && !state_.image.path->stem().empty()
                                   ? state_.image.path->filename()
                                   : vexil_app::screenshot::next_shot_path(folder).filename();
  if (name.empty()) name = "screenshot";
  name.replace_extension(output::export_extension(choices.format));
  state_.saving = true;
  choosers::Request request;
  request.kind = choosers::Kind::ExportShot;
  request.title = i18n::manager::t("shot-export");
  request.file_name = QString::fromStdString(name.string());
  QPointer<FileCommands> self(this);
  choosers::choose(request, folder, [self, choices](std::optional<std::filesystem::path> chosen) {
    if (self.isNull()) return;
    auto& st = self->state_;
    if (!chosen || chosen->empty()) {
      st.saving = false;
      return self->sync();
    }
    vexil_app::settings::Settings settings =
        self->host_.app ? self->host_.app->settings : vexil_app::settings::Settings{};
    std::optional<vexil_app::screenshot::CaptureRect> rect;
    if (st.image.rect.width > 0 && st.image.rect.height > 0) rect = st.image.rect;
    self->begin_busy(BusyJob::Export);
    auto failed = [self](const std::string&) {
      if (self.isNull()) return;
      self->state_.saving = false;
      open_shot_toast(i18n::manager::t("shot-failed"));
    };
    shell::in_background(
        [job = output::output_job(st), choices, path = *chosen, settings = std::move(settings),
         mode = st.image.mode, rect, self]() -> std::function<void()> {
          auto written = output::run_export(job, choices, path, settings, mode, rect);
          // A name other than the one typed (an unknown extension replaced, a clash avoided)
          // is said, so the user can find the file.
          std::optional<std::filesystem::path> renamed;
          if (written.ok() && written.value() != path) renamed = written.value();
          return [self, ok = written.ok(), error = written.ok() ? std::string() : written.error(),
                  renamed] {
            if (self.isNull()) return;
            self->state_.saving = false;
            if (!ok) shell::dlog::warn("shot annotate: export: err=" + error);
            open_shot_toast(renamed ? i18n::manager::t_arg("shot-exported-as", "name",
                                                           renamed->filename().string())
                                    : i18n::manager::t(ok ? "shot-exported" : "shot-failed"));
            self->sync();
          };
        },
        failed);
  });
}

void FileCommands::copy_on_close() {
  // The settings may ask for the finished picture on the clipboard; a shot nothing changed is
  // left alone, and a close while another file command runs does not wait for it.
  const bool auto_copy = host_.app && host_.app->settings.screenshot.auto_copy_on_annotate_close;
  if (state_.closed || state_.close_copy_done || state_.saving || !auto_copy ||
      !output::needs_flatten(state_))
    return;
  shell::in_background([job = output::output_job(state_)]() -> std::function<void()> {
    const auto encoded = output::render_output_png(job);
    if (!encoded) return {};
    QByteArray png(reinterpret_cast<const char*>(encoded->data()), qsizetype(encoded->size()));
    return [png = std::move(png)] { put_png_on_clipboard(png); };
  });
}

}  // namespace vexil_ui::windows::screenshots::editor
