// An editor's work kept on disk (copies.h) as the record changes: a copy written a moment after
// each change, one at a time on the worker pool; the copy a quit writes as the work stands; the
// closed copy a close leaves; and the copy a save makes unneeded.
#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "vexil_ui/windows/screenshots/editor/state.h"

class QTimer;

namespace vexil_ui::windows::screenshots::editor::kept_work {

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
  bool kept() const { return !keeping_ && !behind(); }

 private:
  void keep_now();
  // The work changed since the last kept (or saved) copy: an edit, or words typed into the text
  // layer still open.
  bool behind() const;
  // Notes the work as the copy about to be written holds it; the copy's number.
  uint64_t take_copy();

  const AnnotateState& state_;
  std::shared_ptr<KeepSlot> slot_;
  QTimer* timer_ = nullptr;
  // The edit count and the words being typed of the last kept (or saved) copy; a copy is being
  // written; the number of the last copy asked for (a later one supersedes it on disk).
  uint64_t kept_edits_ = 0;
  std::string kept_typing_;
  bool keeping_ = false;
  uint64_t copies_ = 0;
};

}  // namespace vexil_ui::windows::screenshots::editor::kept_work
