// Saves the running settings off the main thread, one save at a time and in order, on the thread
// "vexil-settings-writer". A queued save holds the quit barrier until it has been written, so the
// quit watchdog never ends the process in the middle of a save.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/settings/io_error.h"
#include "vexil_core/result.h"

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_ui::state {

class SettingsWriter {
 public:
  using SaveError = vexil_app::settings::SettingsIoError;
  using SaveFn =
      std::function<vexil_core::Result<void, SaveError>(const vexil_app::settings::Settings&)>;
  // Told after every save, on the writer thread: none when it was written, else the error.
  using ResultFn = std::function<void(std::optional<SaveError> error)>;

  // `save` runs on the writer thread (Settings::save unless given).
  explicit SettingsWriter(SaveFn save = {});
  // Writes what is queued, then ends the thread.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Queues a copy. A failure prints "write settings.json failed: <error>" to standard error unless
  // `quiet`.
  void save(const vexil_app::settings::Settings& settings, bool quiet = false);
  // Sets the listener of save results (before the first save).
  void on_result(ResultFn fn);
  // Waits until every queued save has been written.
  void wait_idle();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The outcome of the running state's settings saves, on the main thread: the error of the latest
// save (none once one went through) and a listener told after each save, with `failed_now` when
// it failed after one that went through.
const std::optional<vexil_app::settings::SettingsIoError>& settings_save_error();
void set_settings_save_listener(std::function<void(bool failed_now)> listener);
// Records a save's outcome and tells the listener; true when the error changed or another save
// failed.
bool record_settings_save(std::optional<vexil_app::settings::SettingsIoError> error);
// How many saves have failed in this run: a failure after a dismissed one is a new one.
uint64_t settings_save_failures();

}  // namespace vexil_ui::state
