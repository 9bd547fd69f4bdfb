#include "vexil_ui/state/settings_writer.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "vexil_app/settings/settings.h"
#include "vexil_core/quit.h"
#include "vexil_core/thread.h"

namespace vexil_ui::state {

namespace {

using vexil_app::settings::SettingsIoError;

// One write, so the line is never torn by other output.
void report_failure(const SettingsIoError& error) {
  std::string line = "write settings.json failed: " + error.to_string() + "\n";
  (void)!::write(2, line.data(), line.size());
}

std::optional<SettingsIoError>& save_error_cell() {
  static std::optional<SettingsIoError> error;
  return error;
}

std::function<void(bool)>& save_listener_cell() {
  static std::function<void(bool)> listener;
  return listener;
}

}  // namespace

const std::optional<SettingsIoError>& settings_save_error() { return save_error_cell(); }

void set_settings_save_listener(std::function<void(bool failed_now)> listener) {
  save_listener_cell() = std::move(listener);
}

uint64_t& save_failures_cell() {
  static uint64_t failures = 0;
  return failures;
}

uint64_t settings_save_failures() { return save_failures_cell(); }

bool record_settings_save(std::optional<SettingsIoError> error) {
  const bool failed_now = error && !save_error_cell();
  const bool changed = error != save_error_cell() || error.has_value();
  if (error) ++save_failures_cell();
  save_error_cell() = std::move(error);
  if (save_listener_cell()) save_listener_cell()(failed_now);
  return changed;
}

struct SettingsWriter::Shared {
  struct Job {
    vexil_app::settings::Settings settings;
    bool quiet;
    vexil_core::QuitBarrier::Hold hold;
  };
  SaveFn save;
  ResultFn told;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Job> queue;
  bool busy = false;
  bool closing = false;
  std::optional<vexil_core::JoinHandle> thread;

  void tell(const vexil_core::Result<void, SettingsIoError>& saved) {
    if (!told) return;
    told(saved.ok() ? std::nullopt : std::optional<SettingsIoError>(saved.error()));
  }

  void run() {
    std::unique_lock lock(mu);
    for (;;) {
      cv.wait(lock, [&] { return !queue.empty() || closing; });
      if (queue.empty()) return;
      Job job = std::move(queue.front());
      queue.pop_front();
      busy = true;
      lock.unlock();
      auto saved = save(job.settings);
      if (!saved.ok() && !job.quiet) report_failure(saved.error());
      tell(saved);
      lock.lock();
      busy = false;
      cv.notify_all();
    }
  }
};

SettingsWriter::SettingsWriter(SaveFn save) : shared_(std::make_shared<Shared>()) {
  shared_->save =
      save ? std::move(save) : [](const vexil_app::settings::Settings& s) { return s.save(); };
  auto spawned = vexil_core::spawn_named("vexil-settings-writer", [s = shared_] { s->run(); });
  if (spawned.ok()) shared_->thread.emplace(std::move(*spawned));
}

SettingsWriter::~SettingsWriter() {
  {
    std::lock_guard lock(shared_->mu);
    shared_->closing = true;
  }
  shared_->cv.notify_all();
  if (shared_->thread) (void)shared_->thread->join();
}

void SettingsWriter::save(const vexil_app::settings::Settings& settings, bool quiet) {
  if (!shared_->thread) {
    // No writer thread could be started: save in place rather than lose the change.
    auto saved = shared_->save(settings);
    if (!saved.ok() && !quiet) report_failure(saved.error());
    shared_->tell(saved);
    return;
  }
  {
    std::lock_guard lock(shared_->mu);
    shared_->queue.push_back({settings, quiet, vexil_core::quit_barrier().hold()});
  }
  shared_->cv.notify_all();
}

void SettingsWriter::on_result(ResultFn fn) {
  std::lock_guard lock(shared_->mu);
  shared_->told = std::move(fn);
}

void SettingsWriter::wait_idle() {
  std::unique_lock lock(shared_->mu);
  shared_->cv.wait(lock, [&] { return shared_->queue.empty() && !shared_->busy; });
}

}  // namespace vexil_ui::state
