#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <set>
#include <span>
#include <system_error>
#include <utility>

#include "vexil_app/kept_work.h"
#include "vexil_core/fs.h"
#include "vexil_core/quit.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/notice.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/opening.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/shot_output/package_messages.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor::kept_work {

namespace stdfs = std::filesystem;
namespace kept = vexil_app::kept_work;
namespace package = vexil_app::shot_package;

namespace {

uint64_t now_ms() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

uint64_t now_s() { return now_ms() / 1000; }

bool write_copy(const stdfs::path& path, const package::ShotPackageInput& input,
                package::EncodedPictures* pictures = nullptr) {
  if (auto made = vexil_core::xdg::create_private_folder(path.parent_path()); !made) {
    shell::dlog::warn("shot annotate: keep: err=" + made.error().message());
    return false;
  }
  auto saved = package::save_shot_package_at(path, input, true, now_s(), pictures);
  if (!saved) shell::dlog::warn("shot annotate: keep: err=" + saved.error().text);
  return saved.ok();
}

// The copies this process reopened: a second restore of one of them opens nothing.
std::set<stdfs::path>& reopened() {
  static std::set<stdfs::path> files;
  return files;
}

// Touched when a start offered the kept work: what is older was offered.
stdfs::path offered_marker(const stdfs::path& folder) { return folder / "offered"; }

// A kept copy that could not be reopened: the user is told, and one refused while too many
// pictures were being opened may be restored again once they are.
void restore_refused(const stdfs::path& file, uint64_t opening,
                     const package::PackageError& error) {
  end_opening(opening);
  if (error.fault == package::PackageFault::Busy) reopened().erase(file);
  open_shot_toast(package_open_failure(error, file).text());
}

void drop_restored_source(KeepSlot& slot) {
  if (!slot.restored_from) return;
  std::error_code ec;
  stdfs::remove(*slot.restored_from, ec);
  slot.restored_from.reset();
}

}  // namespace

std::shared_ptr<KeepSlot> new_keep_slot(uint64_t seq) {
  auto slot = std::make_shared<KeepSlot>();
  slot->folder = kept::folder();
  slot->session = kept::session_token();
  slot->seq = seq;
  return slot;
}

bool keep_open(KeepSlot& slot, const package::ShotPackageInput& input, uint64_t at) {
  // A quit waits for the copy being written.
  auto hold = vexil_core::quit_barrier().hold();
  std::lock_guard lock(slot.mu);
  if (slot.closed || (slot.written && at <= slot.written_at)) return false;
  const stdfs::path open = kept::open_copy(slot.folder, slot.session, slot.seq);
  if (!write_copy(open, input, &slot.pictures)) return false;
  slot.written = true;
  slot.written_at = at;
  drop_restored_source(slot);
  return true;
}

void keep_closed(KeepSlot& slot, const package::ShotPackageInput* input) {
  auto hold = vexil_core::quit_barrier().hold();
  std::lock_guard lock(slot.mu);
  if (slot.closed) return;
  slot.closed = true;
  const stdfs::path open = kept::open_copy(slot.folder, slot.session, slot.seq);
  const stdfs::path closed = kept::closed_copy(slot.folder, slot.session, slot.seq, now_ms());
  std::error_code ec;
  if (input) {
    if (write_copy(closed, *input, &slot.pictures)) {
      stdfs::remove(open, ec);
      drop_restored_source(slot);
    }
  } else if (slot.written) {
    stdfs::rename(open, closed, ec);
    if (ec) shell::dlog::warn("shot annotate: keep on close: err=" + ec.message());
  }
  kept::prune_closed(slot.folder);
}

void forget_open(KeepSlot& slot) {
  std::lock_guard lock(slot.mu);
  std::error_code ec;
  stdfs::remove(kept::open_copy(slot.folder, slot.session, slot.seq), ec);
  slot.written = false;
  slot.written_at = 0;
}

void keep_all_for_quit() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* view = qobject_cast<ShotAnnotateView*>(w)) view->keep_for_quit();
}

void register_quit_keeping() {
  static bool once = false;
  if (once) return;
  once = true;
  actions::on_quit_keep([] { keep_all_for_quit(); });
  actions::on_quit_waiting([] { open_shot_toast(i18n::manager::t("quit-keeping-work")); });
}

bool restore_kept_work(state::AppState& app) {
  const std::vector<stdfs::path> files = kept::to_restore(kept::folder(), kept::session_token());
  if (files.empty()) return false;
  close_kept_notice();
  QPointer<state::AppState> weak(&app);
  for (const stdfs::path& file : files) {
    if (!reopened().insert(file).second) {
      shell::dlog::log_line("shot annotate: restore " + file.filename().string() +
                            ": already reopened");
      continue;
    }
    // A large picture takes seconds to read: the editor's place shows meanwhile.
    const uint64_t opening = begin_opening(app);
    shell::in_background(
        [weak, file, opening]() -> std::function<void()> {
          auto loaded = package::load_shot_package(file);
          if (!loaded) {
            shell::dlog::warn("shot annotate: restore " + file.string() +
                              ": err=" + loaded.error().text);
            return
                [file, opening, error = loaded.error()] { restore_refused(file, opening, error); };
          }
          // The copy is the editor's, not a file of the user's: the work goes on in the package and
          // with the picture file it came from (saving asks where when there was none).
          const auto origin = loaded.value().project.meta.kept.value_or(package::KeptOrigin{});
          loaded.value().path = origin.package;
          // The picture is moved out here: copied on the main thread it held the window still.
          auto shot = std::make_shared<Shot>(take_shot_from_package(loaded.value()));
          if (!origin.picture.empty()) shot->path = stdfs::path(origin.picture);
          auto kept_package = std::make_shared<const LoadedPackage>(std::move(loaded.value()));
          return [weak, file, kept_package, shot, opening] {
            if (weak.isNull()) return end_opening(opening);
            // Read after a quit began: the copy stays on disk for the next start.
            if (vexil_core::quitting()) {
              shell::dlog::log_line("shot annotate: restore " + file.filename().string() +
                                    ": left for the next start");
              reopened().erase(file);
              return end_opening(opening);
            }
            hand_opening_to_next_editor(opening);
            ShotAnnotateView* view =
                present_annotate_window(*weak, std::move(*shot), kept_package, std::nullopt);
            if (view != nullptr) view->keep_restored_from(file);
            shell::dlog::log_line("shot annotate: restored " + file.filename().string() + " with " +
                                  std::to_string(kept_package->project.elements.size()) +
                                  " layers");
          };
        },
        [file, opening](const std::string& error) {
          restore_refused(file, opening,
                          package::PackageError{package::PackageFault::Refused, error, {}});
        });
  }
  return true;
}

bool kept_work_reopened() { return !reopened().empty(); }

bool kept_work_to_offer() {
  const stdfs::path folder = kept::folder();
  const std::vector<stdfs::path> files = kept::to_restore(folder, kept::session_token());
  std::error_code ec;
  const stdfs::path marker = offered_marker(folder);
  const auto offered = stdfs::last_write_time(marker, ec);
  const bool marked = !ec;
  bool fresh = false;
  for (const stdfs::path& file : files) {
    const auto at = stdfs::last_write_time(file, ec);
    if (!ec && (!marked || at > offered)) fresh = true;
  }
  if (!fresh) return false;
  if (auto written = vexil_core::fs::write_file_atomic(marker, std::span<const uint8_t>());
      !written)
    shell::dlog::warn("shot annotate: kept work offered: err=" + written.error().message());
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::kept_work
