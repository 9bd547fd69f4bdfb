#include "vexil_ui/windows/recordings/area_recording/export_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "vexil_app/region_record/export.h"
#include "vexil_app/settings/screenshot.h"
#include "vexil_core/app_dirs.h"
#include "vexil_core/quit.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/record_bar/saved_toast.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;
namespace fs = std::filesystem;

std::filesystem::path from_bytes(const std::string& bytes) { return fs::path(bytes); }

// Copies `from` over `to` through a partial file, so `to` is either the old file or the new one.
std::string copy_through_part(const fs::path& from, const fs::path& to) {
  const fs::path part = partial_path(to);
  std::error_code ec;
  fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return ec.message();
  }
  return {};
}

rr::RegionOverlayOptions overlay_options(const RegionExportOptions& o) {
  rr::RegionOverlayOptions out;
  out.start_ms = o.trim_start_ms;
  out.end_ms = o.trim_end_ms;
  out.key_filter = o.key_filter;
  out.show_cursor = o.show_cursor;
  out.show_left_click = o.show_left_click;
  out.show_right_click = o.show_right_click;
  out.show_scroll = o.show_scroll;
  out.show_keys = o.show_keys;
  out.show_progress = o.progress;
  return out;
}

RegionExportMemo memo_of(const fs::path& path, const RegionExportOptions& o,
                         const RegionRecording& rec, RegionRecordFormat format) {
  RegionExportMemo m;
  m.path = path.native();
  m.trim_start_ms = o.trim_start_ms;
  m.trim_end_ms = o.trim_end_ms;
  m.frame_count = rec.frames.size();
  m.keyframe_count = rec.keyframes.size();
  m.fps = snap_region_fps(format, o.fps);
  m.quality = snap_region_quality(o.quality);
  m.show_cursor = o.show_cursor;
  m.show_left_click = o.show_left_click;
  m.show_right_click = o.show_right_click;
  m.show_scroll = o.show_scroll;
  m.show_keys = o.show_keys;
  m.progress = o.progress;
  m.format = format;
  m.key_filter = o.key_filter;
  return m;
}

// Everything the worker reads; nothing of it is shared with the picker except the two atomics.
struct Snapshot {
  std::shared_ptr<const RegionRecording> recording;
  RegionExportOptions options;
  std::optional<RegionExportMemo> last_export;
  RegionRecordFormat format = RegionRecordFormat::Gif;
  fs::path path;
  std::string empty_text;
};

struct JobResult {
  std::string error;  // empty on success
  RegionExportMemo memo;
  bool cancelled = false;  // the user stopped it: the error is not told as a failure
};

JobResult encode(const Snapshot& s, std::atomic<uint8_t>& progress,
                 const std::atomic<bool>& cancel) {
  const RegionRecording& rec = *s.recording;
  if (rec.frames.empty()) return {s.empty_text, {}};
  const RegionExportMemo memo = memo_of(s.path, s.options, rec, s.format);
  if (auto reuse = reusable_export_path(s.last_export, s.options, rec.frames.size(),
                                        rec.keyframes.size(), s.format)) {
    if (*reuse != s.path) {
      if (std::string e = copy_through_part(*reuse, s.path); !e.empty()) return {e, {}};
    }
    progress.store(100);
    return {{}, memo};
  }

  const fs::path part = partial_path(s.path);
  std::error_code ignored;
  fs::remove(part, ignored);
  const rr::RegionTracks tracks{{}, rec.keyframes, rec.cursor, rec.clicks, rec.keys};
  const auto report = [&](uint32_t p) {
    // 100 only once the file stands at its name.
    progress.store(static_cast<uint8_t>(std::min<uint32_t>(p, 99)));
    return !cancel.load();
  };
  const auto options = overlay_options(s.options);
  const uint32_t fps = memo.fps;
  const uint8_t quality = memo.quality;
  vexil_core::Result<void, std::string> written = vexil_core::Err{std::string()};
  switch (s.format) {
    case RegionRecordFormat::Gif:
      written =
          rr::encode_region_gif_progress(part, rec.frames, tracks, options, fps, quality, report);
      break;
    case RegionRecordFormat::Webp:
      written =
          rr::encode_region_webp_progress(part, rec.frames, tracks, options, fps, quality, report);
      break;
    case RegionRecordFormat::Mp4:
      written =
          rr::encode_region_mp4_progress(part, rec.frames, tracks, options, fps, quality, report);
      break;
  }
  if (!written.ok()) {
    fs::remove(part, ignored);
    return {written.error().empty() ? std::string("export failed") : written.error(),
            {},
            cancel.load()};
  }
  std::error_code ec;
  fs::rename(part, s.path, ec);
  if (ec) {
    fs::remove(part, ignored);
    return {ec.message(), {}};
  }
  progress.store(100);
  return {{}, memo};
}

QString text_of(std::string_view key) {
  return QString::fromStdString(i18n::manager::lookup_message(key));
}

void toast(const QString& text) {
  if (region_export_services().toast) region_export_services().toast(text);
}

void tell_saved(const fs::path& file, bool dark) {
  if (region_export_services().saved) region_export_services().saved(file, dark);
}

QString outcome_text(const JobResult& result) {
  if (result.cancelled) return text_of("export-cancelled");
  return QString::fromStdString(vexil_core::utf8::lossy(result.error));
}

// The end of a job, on the main thread. `host` is used only while `alive` holds; `dark` is its look
// when the job started.
void complete(RegionExportHost* host, QPointer<QObject> alive, bool dark, bool copy,
              const fs::path& path, JobResult result) {
  if (!alive) {
    // The picker closed meanwhile: the outcome is still told; nothing is deleted.
    if (result.error.empty()) {
      if (copy)
        toast(text_of("shot-region-copied"));
      else
        tell_saved(path, dark);
    } else {
      toast(outcome_text(result));
    }
    return;
  }
  RegionExportState& st = host->export_state();
  st.exporting = false;
  st.export_job.reset();
  if (result.error.empty()) {
    st.export_progress = 100;
    if (!copy) st.last_dir = path.parent_path().native();
    st.last_export = result.memo;
    host->persist_options();
    if (copy)
      toast(text_of("shot-region-copied"));
    else
      tell_saved(path, host->dark_look());
  } else {
    toast(outcome_text(result));
  }
  host->redraw();
}

void start_job(RegionExportHost& host, const fs::path& path, bool copy, RegionRecordFormat format) {
  RegionExportState& st = host.export_state();
  st.export_open = false;
  st.playing = false;
  st.exporting = true;
  host.close_dialog_and_menus();
  st.export_progress = 0;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto progress = std::make_shared<std::atomic<uint8_t>>(0);
  st.export_job = cancel;

  Snapshot snap;
  snap.recording = host.recording();
  snap.options = host.export_options();
  snap.last_export = st.last_export;
  snap.format = format;
  snap.path = path;
  snap.empty_text = i18n::manager::lookup_message("shot-region-empty");

  RegionExportHost* raw = &host;
  QPointer<QObject> alive(host.lifetime());
  const bool dark = host.dark_look();

  // The poller: every 50 ms while the export runs; it dies with the picker.
  auto* poll = new QTimer(host.lifetime());
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [raw, poll, progress] {
    RegionExportState& s = raw->export_state();
    if (!s.exporting) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    const uint8_t p = progress->load();
    if (p != s.export_progress) {
      s.export_progress = p;
      raw->redraw();
    }
  });
  poll->start();

  // The worker owns its snapshot; it outlives the picker if it must and reports to the
  // application object, so it is not joined. A quit waits for the file the user asked for (as
  // for any work kept), and the process never ends under an encoder still writing.
  std::thread([snap = std::move(snap), progress, cancel, raw, alive, dark, copy, path,
               hold = vexil_core::quit_barrier().hold()] {
    JobResult result = encode(snap, *progress, *cancel);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [raw, alive, dark, copy, path, result = std::move(result)]() mutable {
          if (copy && result.error.empty() && region_export_services().copy_gif) {
            region_export_services().copy_gif(
                path, [raw, alive, dark, copy, path,
                       result = std::move(result)](std::string err) mutable {
                  if (!err.empty()) result.error = std::move(err);
                  complete(raw, alive, dark, copy, path, std::move(result));
                });
            return;
          }
          complete(raw, alive, dark, copy, path, std::move(result));
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace

uint32_t snap_region_fps(RegionRecordFormat format, uint32_t fps) {
  return vexil_app::settings::clamp_region_record_fps_for(fps, format != RegionRecordFormat::Gif);
}

uint8_t snap_region_quality(uint8_t quality) {
  return static_cast<uint8_t>(rr::export_scale_percent(quality));
}

const char* region_format_extension(RegionRecordFormat format) {
  switch (format) {
    case RegionRecordFormat::Webp:
      return "webp";
    case RegionRecordFormat::Mp4:
      return "mp4";
    case RegionRecordFormat::Gif:
      break;
  }
  return "gif";
}

std::optional<fs::path> reusable_export_path(const std::optional<RegionExportMemo>& m,
                                             const RegionExportOptions& o, uint64_t frame_count,
                                             uint64_t keyframe_count, RegionRecordFormat format) {
  if (!m || m->format != format) return std::nullopt;
  if (snap_region_fps(format, o.fps) != m->fps) return std::nullopt;
  if (snap_region_quality(o.quality) != m->quality) return std::nullopt;
  if (o.trim_start_ms != m->trim_start_ms || o.trim_end_ms != m->trim_end_ms) return std::nullopt;
  if (frame_count != m->frame_count || keyframe_count != m->keyframe_count) return std::nullopt;
  if (o.show_cursor != m->show_cursor || o.show_left_click != m->show_left_click ||
      o.show_right_click != m->show_right_click || o.show_scroll != m->show_scroll ||
      o.show_keys != m->show_keys || o.progress != m->progress || o.key_filter != m->key_filter) {
    return std::nullopt;
  }
  const fs::path p = from_bytes(m->path);
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::nullopt;
  return p;
}

bool clip_in_saved_file(const RegionExportState& st, const RegionExportOptions& options,
                        const RegionRecording& rec) {
  const auto path = reusable_export_path(st.last_export, options, rec.frames.size(),
                                         rec.keyframes.size(), options.format);
  if (!path) return false;
  std::error_code ec;
  return !fs::equivalent(path->parent_path(), region_gif_copy_dir(), ec);
}

RegionExportServices& region_export_services() {
  static RegionExportServices services{
      [](const fs::path& dir, const QString& name) -> std::optional<fs::path> {
        const QString start =
            QFile::decodeName(QByteArray::fromStdString(dir.native())) + QStringLiteral("/") + name;
        // The format's files, so that the dialog offers its extension.
        const QString ext = QFileInfo(name).suffix();
        const QString filter =
            ext.isEmpty() ? QString() : ext.toUpper() + QStringLiteral(" (*.") + ext + ")";
        const QString chosen = QFileDialog::getSaveFileName(nullptr, QString(), start, filter);
        if (chosen.isEmpty()) return std::nullopt;
        return fs::path(QFile::encodeName(chosen).toStdString());
      },
      [](const QString& text) { open_shot_toast(text); },
      [](const fs::path& file, bool dark) { record_bar::open_saved_toast(file, dark); },
      [](const fs::path& path, std::function<void(std::string)> done) {
        windows::copy_gif_file(path, std::move(done));
      },
      120,
  };
  return services;
}

fs::path with_format_extension(const fs::path& chosen, std::string_view ext) {
  std::string own = chosen.extension().string();
  if (!own.empty()) own.erase(0, 1);
  std::transform(own.begin(), own.end(), own.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (own == ext) return chosen;
  fs::path named = chosen;
  named += "." + std::string(ext);
  return named;
}

fs::path partial_path(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().native() + ".part");
}

fs::path region_gif_copy_dir() {
  const fs::path base = vexil_core::app_dirs::runtime() / "gif";
  (void)vexil_core::xdg::create_private_folder(base);
  ::chmod(base.c_str(), 0700);
  return base;
}

void save_region_recording(RegionExportHost& host, SaveMode mode) {
  if (!host.has_recording() || host.export_state().exporting) return;
  const auto rec = host.recording();
  if (!rec || rec->frames.empty()) {
    toast(text_of("shot-region-empty"));
    return;
  }
  RegionExportState& st = host.export_state();
  fs::path folder = host.screenshot_dir();
  if (st.last_dir) {
    std::error_code ec;
    const fs::path last = from_bytes(*st.last_dir);
    if (fs::is_directory(last, ec)) folder = last;
  }
  const RegionRecordFormat format = host.export_options().format;
  const char* ext = region_format_extension(format);
  auto proposed = rr::next_region_record_path(folder, ext);
  if (!proposed.ok()) {
    toast(QString::fromStdString(proposed.error()));
    return;
  }
  host.persist_options();
  if (mode == SaveMode::Quick) {
    export_region_to(host, proposed.value(), false);
    return;
  }
  const std::string file = proposed.value().filename().native();
  const QString name = vexil_core::utf8::valid(file) ? QString::fromStdString(file)
                                                     : QStringLiteral("recording.") + ext;
  host.hide_for_save_panel();
  RegionExportHost* raw = &host;
  QTimer::singleShot(region_export_services().panel_delay_ms, host.lifetime(),
                     [raw, folder, name, ext] {
                       std::optional<fs::path> chosen;
                       if (region_export_services().choose_path) {
                         chosen = region_export_services().choose_path(folder, name);
                       }
                       raw->show_after_save_panel();
                       if (chosen)
                         export_region_to(*raw, with_format_extension(*chosen, ext), false);
                     });
}

void export_region_to(RegionExportHost& host, const fs::path& path, bool copy) {
  if (!host.has_recording() || host.export_state().exporting) return;
  const auto rec = host.recording();
  if (!rec || rec->frames.empty()) return;
  RegionExportState& st = host.export_state();
  const RegionExportOptions options = host.export_options();
  const RegionRecordFormat format = copy ? RegionRecordFormat::Gif : options.format;
  const auto reuse = reusable_export_path(st.last_export, options, rec->frames.size(),
                                          rec->keyframes.size(), format);
  if (!reuse) {
    start_job(host, path, copy, format);
    return;
  }
  host.close_dialog_and_menus();
  st.export_open = false;
  if (copy) {
    if (region_export_services().copy_gif) {
      region_export_services().copy_gif(*reuse, [](std::string err) {
        toast(err.empty() ? text_of("shot-region-copied") : QString::fromStdString(err));
      });
    }
  } else {
    std::string error;
    std::error_code ec;
    if (!fs::equivalent(*reuse, path, ec)) error = copy_through_part(*reuse, path);
    if (error.empty()) {
      st.last_dir = path.parent_path().native();
      host.persist_options();
      tell_saved(path, host.dark_look());
    } else {
      toast(QString::fromStdString(error));
    }
  }
  host.redraw();
}

void copy_region_gif(RegionExportHost& host) {
  if (!host.has_recording() || host.export_state().exporting) return;
  auto path = rr::next_region_record_path(region_gif_copy_dir(), "gif");
  if (!path.ok()) {
    toast(QString::fromStdString(path.error()));
    return;
  }
  export_region_to(host, path.value(), true);
}

void cancel_region_export(RegionExportHost& host) {
  RegionExportState& st = host.export_state();
  if (st.exporting && st.export_job) st.export_job->store(true);
}

}  // namespace vexil_ui::windows::recordings::area_recording
