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

class QHBoxLayout;
class QTimer;
class QVBoxLayout;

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
  vexil_updater::UpdateError error;  // shown in the user's language, logged in English
};
// The build carries no update key: nothing can be checked.
struct NotSetUp {};
// An installed version did not come up and the previous one runs again.
struct RolledBack {
  std::string version;   // the version that failed
  std::string previous;  // the version running now
  std::string reason;    // in English, from the update state; shown in the user's language
};
using UpdaterState = std::variant<Checking, UpToDate, Available, Downloading, Verifying, Ready,
                                  Installing, Failed, NotSetUp, RolledBack>;

// The manifest's release time ("2026-03-01T09:05:00Z") as a date of the current language, in
// local time; the text as it stands when it is not such a time.
QString release_date(const std::string& published_at);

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
  // A window that starts on `notice` and asks no feed.
  UpdaterView(state::AppState& app, RolledBack notice, QWidget* parent = nullptr);
  ~UpdaterView() override;

  const UpdaterState& state() const { return state_; }
  uint64_t received() const { return progress_->load(std::memory_order_relaxed); }

  void start_check();
  // Fronted again by an opener: a settled view checks again (or takes the given offer); a
  // download, a verification or an install goes on.
  void refresh(std::optional<vexil_updater::UpdateOffer> offer);
  void show_rolled_back(RolledBack r);
  void start_download(vexil_updater::UpdateOffer offer);
  void cancel_download();
  void install();
  vexil_updater::UpdateManager build_manager();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void set_state(UpdaterState s);
  void fail(const vexil_updater::UpdateError& error);
  void render();
  void render_state(QVBoxLayout* block, QHBoxLayout* buttons);
  void render_available(const Available& a, QVBoxLayout* block, QHBoxLayout* buttons);
  void render_downloading(const Downloading& d, QVBoxLayout* block, QHBoxLayout* buttons);
  void render_rolled_back(const RolledBack& rb, QVBoxLayout* block);

  state::AppState& app_;
  UpdaterState state_;
  std::shared_ptr<std::atomic<uint64_t>> progress_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QTimer* ticker_ = nullptr;
  QWidget* root_ = nullptr;
};

// Opens the window with `offer` (none: it checks by itself), or fronts the open one and
// refreshes it (see UpdaterView::refresh). The window opens centred on the primary screen.
UpdaterView* open(state::AppState& app, std::optional<vexil_updater::UpdateOffer> offer);

// Reads the update state at start and logs it; a failed update the user has not been told of
// opens the window on it once, a finished one is told once by a toast.
void report_last_update(state::AppState& app);

// The manager of the running program: the feed of the updater services, the installation
// identifier (created and saved when the settings have none), the proxy and the app id.
vexil_updater::UpdateManager make_manager(state::AppState& app);

}  // namespace vexil_ui::windows::app::updater
