// ShotAnnotateView: keeping the work on disk (keep.h).
#include <QPointer>
#include <QTimer>

#include "vexil_core/quit.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/windows/screenshots/editor/keep.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor {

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
      [slot = keep_, input = output::package_input(state_), done]() -> std::function<void()> {
        keep_open(*slot, input);
        return done;
      },
      [done](const std::string&) { done(); });
}

void ShotAnnotateView::keep_for_quit() {
  if (!keep_ || state_.closed || state_.edits == kept_edits_) return;
  // Waits for a copy being written on the pool, then writes the work as it stands now.
  if (keep_open(*keep_, output::package_input(state_))) kept_edits_ = state_.edits;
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
    input = std::make_shared<const vexil_app::shot_package::ShotPackageInput>(
        output::package_input(state_));
  shell::in_background([slot = keep_, input]() -> std::function<void()> {
    keep_closed(*slot, input.get());
    return {};
  });
}

}  // namespace vexil_ui::windows::screenshots::editor
