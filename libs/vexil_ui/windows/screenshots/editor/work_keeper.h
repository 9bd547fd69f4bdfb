// An editor's work kept on disk (keep.h) as the record changes: a copy written a moment after
// each change, one at a time on the worker pool; the copy a quit writes as the work stands; the
// closed copy a close leaves; and the copy a save makes unneeded.
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "vexil_ui/windows/screenshots/editor/state.h"

class QTimer;

namespace vexil_ui::windows::screenshots::editor {

struct KeepSlot;

class WorkKeeper : public QObject {
 public:
  WorkKeeper(const AnnotateState& state, QObject* parent);

  // Writes a copy a moment after the last change (a burst of changes makes one copy).
  void schedule();
  // Writes the work as it stands, holding the quit barriers until it is on disk.
  void keep_for_quit();
  // The editor reopened the kept copy `file`: its work counts as not kept yet, and the file goes
  // once the editor's own copy is written.
  void restored_from(const std::filesystem::path& file);
  // The window closed: the open copy becomes a closed one (brought up to date first).
  void keep_on_close();
  // The work at change count `edits` was saved as a package: its open copy goes.
  void saved(uint64_t edits);
  // Whether the work as it stands is on disk (its last change kept).
  bool kept() const { return !keeping_ && state_.edits == kept_edits_; }

 private:
  void keep_now();

  const AnnotateState& state_;
  std::shared_ptr<KeepSlot> slot_;
  QTimer* timer_ = nullptr;
  // The edit count of the last kept (or saved) copy; a copy is being written.
  uint64_t kept_edits_ = 0;
  bool keeping_ = false;
};

}  // namespace vexil_ui::windows::screenshots::editor
