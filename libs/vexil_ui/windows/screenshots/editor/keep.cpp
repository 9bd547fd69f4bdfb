#include "vexil_ui/windows/screenshots/editor/keep.h"

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <system_error>
#include <utility>

#include "vexil_app/kept_work.h"
#include "vexil_core/quit.h"
#include "vexil_core/xdg.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor {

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

bool write_copy(const stdfs::path& path, const package::ShotPackageInput& input) {
  if (auto made = vexil_core::xdg::create_private_folder(path.parent_path()); !made) {
    shell::dlog::log_line("shot annotate: keep: err=" + made.error().message());
    return false;
  }
  auto saved = package::save_shot_package_at(path, input, true, now_s());
  if (!saved) shell::dlog::log_line("shot annotate: keep: err=" + saved.error());
  return saved.ok();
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

bool keep_open(KeepSlot& slot, const package::ShotPackageInput& input) {
  // A quit waits for the copy being written.
  auto hold = vexil_core::QUIT_BARRIER.hold();
  std::lock_guard lock(slot.mu);
  if (slot.closed) return false;
  if (!write_copy(kept::open_copy(slot.folder, slot.session, slot.seq), input)) return false;
  slot.written = true;
  drop_restored_source(slot);
  return true;
}

void keep_closed(KeepSlot& slot, const package::ShotPackageInput* input) {
  auto hold = vexil_core::QUIT_BARRIER.hold();
  std::lock_guard lock(slot.mu);
  if (slot.closed) return;
  slot.closed = true;
  const stdfs::path open = kept::open_copy(slot.folder, slot.session, slot.seq);
  const stdfs::path closed = kept::closed_copy(slot.folder, slot.session, slot.seq, now_ms());
  std::error_code ec;
  if (input) {
    if (write_copy(closed, *input)) {
      stdfs::remove(open, ec);
      drop_restored_source(slot);
    }
  } else if (slot.written) {
    stdfs::rename(open, closed, ec);
    if (ec) shell::dlog::log_line("shot annotate: keep on close: err=" + ec.message());
  }
  kept::prune_closed(slot.folder);
}

void forget_open(KeepSlot& slot) {
  std::lock_guard lock(slot.mu);
  std::error_code ec;
  stdfs::remove(kept::open_copy(slot.folder, slot.session, slot.seq), ec);
  slot.written = false;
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
}

bool restore_kept_work(state::AppState& app) {
  const std::vector<stdfs::path> files = kept::to_restore(kept::folder(), kept::session_token());
  if (files.empty()) return false;
  QPointer<state::AppState> weak(&app);
  for (const stdfs::path& file : files) {
    shell::in_background([weak, file]() -> std::function<void()> {
      auto loaded = package::load_shot_package(file);
      if (!loaded) {
        shell::dlog::log_line("shot annotate: restore " + file.string() +
                              ": err=" + loaded.error());
        return {};
      }
      // The copy is the editor's, not a file of the user's: saving asks where.
      loaded.value().path.clear();
      auto kept_package = std::make_shared<const LoadedPackage>(std::move(loaded.value()));
      return [weak, file, kept_package] {
        if (weak.isNull()) return;
        ShotAnnotateView* view = present_annotate_window(*weak, shot_from_package(*kept_package),
                                                         kept_package, std::nullopt);
        if (view != nullptr) view->keep_restored_from(file);
        shell::dlog::log_line("shot annotate: restored " + file.filename().string() + " with " +
                              std::to_string(kept_package->project.elements.size()) + " layers");
      };
    });
  }
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor
