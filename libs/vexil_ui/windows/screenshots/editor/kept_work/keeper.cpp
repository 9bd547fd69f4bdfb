// An editor's work kept on disk as the record changes (copies.h writes them).
#include "vexil_ui/windows/screenshots/editor/kept_work/keeper.h"

#include <QPointer>
#include <QTimer>

#include "vexil_core/quit.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_typing.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"

namespace vexil_ui::windows::screenshots::editor::kept_work {

WorkKeeper::WorkKeeper(const AnnotateState& state, QObject* parent)
    : QObject(parent), state_(state), slot_(new_keep_slot(state.annotate_seq)) {
  register_quit_keeping();
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  // Long enough to take a burst of changes (a typed word, a drag's release) in one copy.
  timer_->setInterval(400);
  connect(timer_, &QTimer::timeout, this, [this] { keep_now(); });
}

namespace {

const std::string& typed_words(const AnnotateState& state) {
  static const std::string none;
  return state.text_edit ? state.text_edit->buffer : none;
}

}  // namespace

bool WorkKeeper::behind() const {
  return state_.edits != kept_edits_ || typed_words(state_) != kept_typing_;
}

uint64_t WorkKeeper::take_copy() {
  kept_edits_ = state_.edits;
  kept_typing_ = typed_words(state_);
  return ++copies_;
}

void WorkKeeper::schedule() {
  if (state_.closed || keeping_ || !behind()) return;
  if (!timer_->isActive()) timer_->start();
}

void WorkKeeper::keep_now() {
  if (state_.closed || keeping_ || !behind()) return;
  keeping_ = true;
  // A failed copy is tried again with the next change, not in a loop.
  const uint64_t at = take_copy();
  QPointer<WorkKeeper> self(this);
  auto done = [self] {
    if (self.isNull()) return;
    self->keeping_ = false;
    self->schedule();
  };
  shell::in_background(
      [slot = slot_, input = canvas::kept_input(state_), at, done]() -> std::function<void()> {
        keep_open(*slot, input, at);
        return done;
      },
      [done](const std::string&) { done(); });
}

void WorkKeeper::keep_for_quit() {
  if (!behind()) return;
  // Written on the pool after a copy being written there; the program waits for it before it
  // ends, its event loop running meanwhile.
  timer_->stop();
  const uint64_t at = take_copy();
  auto holds =
      std::make_shared<std::pair<vexil_core::QuitBarrier::Hold, vexil_core::QuitBarrier::Hold>>(
          vexil_core::quit_barrier().hold(), actions::kept_work_barrier().hold());
  shell::in_background(
      [slot = slot_, input = canvas::kept_input(state_), at, holds]() -> std::function<void()> {
        keep_open(*slot, input, at);
        return {};
      },
      [holds](const std::string&) {});
}

void WorkKeeper::restored_from(const std::filesystem::path& file) {
  {
    std::lock_guard lock(slot_->mu);
    slot_->restored_from = file;
  }
  kept_edits_ = state_.edits - 1;
  schedule();
}

void WorkKeeper::keep_on_close() {
  // A quit keeps the open copies as they are: they are what the next start brings back together.
  if (vexil_core::quitting()) return;
  timer_->stop();
  const bool changed = behind();
  if (!changed && !slot_->written) return;
  std::shared_ptr<const vexil_app::shot_package::ShotPackageInput> input;
  if (changed)
    input = std::make_shared<const vexil_app::shot_package::ShotPackageInput>(
        canvas::kept_input(state_));
  shell::in_background([slot = slot_, input]() -> std::function<void()> {
    keep_closed(*slot, input.get());
    return {};
  });
}

void WorkKeeper::saved(uint64_t edits) {
  timer_->stop();
  forget_open(*slot_);
  kept_edits_ = edits;
  kept_typing_.clear();
}

}  // namespace vexil_ui::windows::screenshots::editor::kept_work
