// ShotAnnotateView: keeping the work on disk (keep.h).
#include <QPointer>
#include <QTimer>

#include "vexil_core/quit.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/windows/screenshots/editor/crop/crop.h"
#include "vexil_ui/windows/screenshots/editor/keep.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// The work as a copy keeps it: a text layer being typed holds the words typed so far, and a new
// one with nothing typed yet is no work.
vexil_app::shot_package::ShotPackageInput keep_input(const AnnotateState& state) {
  auto input = output::package_input(state);
  if (!state.text_edit || state.text_edit->index >= input.layers.size()) return input;
  const TextEdit& edit = *state.text_edit;
  if (edit.buffer.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (edit.created) input.layers.erase(input.layers.begin() + std::ptrdiff_t(edit.index));
  } else if (auto typed = layers::typed_layer(state)) {
    input.layers[edit.index].layer = std::move(*typed);
  }
  return input;
}

}  // namespace

void ShotAnnotateView::schedule_keep() {
  if (!keep_ || state_.closed || keeping_ || state_.edits == kept_edits_) return;
  if (!keep_timer_->isActive()) keep_timer_->start();
}

void ShotAnnotateView::keep_now() {
  if (!keep_ || state_.closed || keeping_ || state_.edits == kept_edits_) return;
  keeping_ = true;
  const uint64_t at = state_.edits;
  QPointer<ShotAnnotateView> self(this);
  auto done = [self, at] {
    if (self.isNull()) return;
    self->keeping_ = false;
    // A failed copy is tried again with the next change, not in a loop.
    self->kept_edits_ = at;
    self->schedule_keep();
  };
  shell::in_background(
      [slot = keep_, input = keep_input(state_), at, done]() -> std::function<void()> {
        keep_open(*slot, input, at);
        return done;
      },
      [done](const std::string&) { done(); });
}

void ShotAnnotateView::end_open_work() {
  if (state_.closed) return;
  end_edits();
  // A crop box dragged but not applied is the user's last step: the kept work is cut to it (the
  // whole picture marked is no crop).
  if (state_.pending_crop && !(*state_.pending_crop == Rect{0, 0, 1, 1})) {
    apply_effects(crop::commit_crop(state_));
    state_.pending_crop.reset();
  }
}

void ShotAnnotateView::keep_for_quit() {
  if (!keep_ || state_.closed) return;
  end_open_work();
  hide();
  if (state_.edits == kept_edits_) return;
  // Written on the pool after a copy being written there; the program waits for it before it
  // ends, its event loop running meanwhile.
  keep_timer_->stop();
  const uint64_t at = state_.edits;
  kept_edits_ = at;
  auto holds =
      std::make_shared<std::pair<vexil_core::QuitBarrier::Hold, vexil_core::QuitBarrier::Hold>>(
          vexil_core::QUIT_BARRIER.hold(), actions::kept_work_barrier().hold());
  shell::in_background(
      [slot = keep_, input = keep_input(state_), at, holds]() -> std::function<void()> {
        keep_open(*slot, input, at);
        return {};
      },
      [holds](const std::string&) {});
}

void ShotAnnotateView::keep_restored_from(const std::filesystem::path& file) {
  if (!keep_) return;
  {
    std::lock_guard lock(keep_->mu);
    keep_->restored_from = file;
  }
  kept_edits_ = state_.edits - 1;
  schedule_keep();
}

void ShotAnnotateView::keep_on_close() {
  // A quit keeps the open copies as they are: they are what the next start brings back together.
  if (!keep_ || vexil_core::QUITTING.load(std::memory_order_acquire)) return;
  keep_timer_->stop();
  const bool behind = state_.edits != kept_edits_;
  if (!behind && !keep_->written) return;
  std::shared_ptr<const vexil_app::shot_package::ShotPackageInput> input;
  if (behind)
    input = std::make_shared<const vexil_app::shot_package::ShotPackageInput>(keep_input(state_));
  shell::in_background([slot = keep_, input]() -> std::function<void()> {
    keep_closed(*slot, input.get());
    return {};
  });
}

}  // namespace vexil_ui::windows::screenshots::editor
