// Saves the running settings off the main thread, one save at a time and in order, on the thread
// "vexil-settings-writer". A queued save holds the quit barrier until it has been written, so the
// quit watchdog never ends the process in the middle of a save.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vexil_core/result.h"

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_ui::state {

class SettingsWriter {
 public:
  using SaveFn =
      std::function<vexil_core::Result<void, std::string>(const vexil_app::settings::Settings&)>;

  // `save` runs on the writer thread (Settings::save unless given).
  explicit SettingsWriter(SaveFn save = {});
  // Writes what is queued, then ends the thread.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Queues a copy. A failure prints "write settings.json failed: <error>" to standard error unless
  // `quiet`.
  void save(const vexil_app::settings::Settings& settings, bool quiet = false);
  // Waits until every queued save has been written.
  void wait_idle();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace vexil_ui::state
