// Keeping an editor's work on disk so that no road drops it (vexil_app/kept_work.h): a slot per
// editor through which its copies are written, one at a time; what a quit does for every open
// editor; and "restore recently closed" reopening the kept copies in editors of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vexil_app/shot_package/shot_package.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor::kept_work {

// One editor's copies. The writes are blocking and serialised by the slot's lock, so a copy
// written on the worker pool never lands after the editor's close or quit moved it.
struct KeepSlot {
  std::mutex mu;
  std::filesystem::path folder;
  std::string session;
  uint64_t seq = 0;
  bool closed = false;
  // The open copy is on disk, and the number the editor gave that copy (later copies have
  // higher numbers).
  bool written = false;
  uint64_t written_at = 0;
  // The pictures of the copies written so far: a copy after a drawing encodes no picture again.
  vexil_app::shot_package::EncodedPictures pictures;
  // The kept copy this editor was restored from: removed once the editor's own copy is written.
  std::optional<std::filesystem::path> restored_from;
};

std::shared_ptr<KeepSlot> new_keep_slot(uint64_t seq);
// Writes the open copy of the work numbered `at` unless the editor was closed meanwhile or a later
// copy is on disk already; false when nothing was written.
bool keep_open(KeepSlot& slot, const vexil_app::shot_package::ShotPackageInput& input, uint64_t at);
// The editor closed: `input` (else the open copy as it is) becomes a closed copy.
void keep_closed(KeepSlot& slot, const vexil_app::shot_package::ShotPackageInput* input);
// The user saved the work: the open copy goes.
void forget_open(KeepSlot& slot);

// Starts writing the work of every open editor that has changed since its last copy (the quit
// road: the copies are written on the worker pool, holding the quit barriers, and the editors go
// from the screen). Registered with the quit road by the first editor opened.
void keep_all_for_quit();
void register_quit_keeping();

// Reopens what "restore recently closed" brings back (kept_work::to_restore) with its layers;
// false when nothing is kept. A copy this process already reopened is not opened again.
bool restore_kept_work(state::AppState& app);

// Whether this process reopened kept work already.
bool kept_work_reopened();
// Whether a start should offer kept work: something waits to be restored that is newer than what
// an earlier start offered. Answering true marks it offered.
bool kept_work_to_offer();

}  // namespace vexil_ui::windows::screenshots::editor::kept_work
