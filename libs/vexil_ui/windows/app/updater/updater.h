// The updater window ("Software Update"): checks for an update or starts on one the launch check
// found, downloads it with progress and Cancel, verifies it and, on "Update Now", installs it
// beside the running version on the worker pool, then quits and starts the new version. One
// window at a time; closing it cancels a running download (the partial file stays for later).
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "vexil_updater/client.h"
#include "vexil_updater/installer.h"

class QTimer;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::updater {

struct Checking {};
struct UpToDate {};
struct Available {
  vexil_updater::UpdateOffer offer;
};
struct Downloading {
  uint64_t total = 0;  // the artifact's size; 0 when unknown
};
struct Verifying {};
struct Ready {
  vexil_updater::UpdateOffer offer;
  std::filesystem::path archive;
};
struct Installing {};
struct Failed {
  std::string text;  // the error's display text, in English
};
using UpdaterState =
    std::variant<Checking, UpToDate, Available, Downloading, Verifying, Ready, Installing, Failed>;

// The whole percentage of `received` of `total` (truncated, 0 to 100); 0 when `total` is 0.
int percent(uint64_t received, uint64_t total);

// What follows a successful install: by default the quit path, then the new program replaces
// this process (`exe` is <root>/current/bin/glimmet).
using Installed = std::function<void(const std::filesystem::path& exe,
                                     const vexil_updater::installer::Installation&)>;
Installed& installed_hook();

class UpdaterView : public QWidget {
  Q_OBJECT

 public:
  UpdaterView(state::AppState& app, std::optional<vexil_updater::UpdateOffer> offer,
              QWidget* parent = nullptr);
  ~UpdaterView() override;

  const UpdaterState& state() const { return state_; }
  uint64_t received() const { return progress_->load(std::memory_order_relaxed); }

  void start_check();
  void start_download(vexil_updater::UpdateOffer offer);
  void cancel_download();
  void install();
  vexil_updater::UpdateManager build_manager();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void set_state(UpdaterState s);
  void render();

  state::AppState& app_;
  UpdaterState state_;
  std::shared_ptr<std::atomic<uint64_t>> progress_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QTimer* ticker_ = nullptr;
  QWidget* root_ = nullptr;
};

// Opens the window with `offer` (none: it checks by itself), or fronts the open one and drops
// the offer.
UpdaterView* open(state::AppState& app, std::optional<vexil_updater::UpdateOffer> offer);

// The manager of the running program: the feed of the updater services, the installation
// identifier (created and saved when the settings have none), the proxy and the app id.
vexil_updater::UpdateManager make_manager(state::AppState& app);

}  // namespace vexil_ui::windows::app::updater
