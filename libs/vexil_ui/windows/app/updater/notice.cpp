#include "vexil_ui/windows/app/updater/notice.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_updater/health.h"

namespace vexil_ui::windows::app::updater {

UpdateNotice::UpdateNotice(const std::string& version, QWidget* parent)
    : NoticeWindow(QString::fromStdString(i18n::manager::lookup_message(
                       "updater-restarting", {i18n::Arg("version", version)})),
                   i18n::manager::t("updater-restarting-hint"), 0, parent) {
  setObjectName("update-notice");
  setWindowTitle(i18n::manager::t("updater-title"));
  heading()->setObjectName("update-notice-text");
}

int run_update_notice(int argc, char** argv, const std::string& version, int watcher) {
  // Gone with the watcher, whatever ends it (SIGKILL included). The watcher names itself: one
  // that died before this line leaves another parent here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (watcher <= 0 || ::getppid() != watcher) return 0;
  ::setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Glimmet");
  // The language the agent spoke; without it the system's. The settings file is not read: a
  // damaged one is for the new version to find and tell.
  const char* locale = std::getenv(shell::kUpdateNoticeLocaleVariable);
  i18n::manager::init(locale != nullptr && *locale != '\0' ? std::optional<std::string>(locale)
                                                           : std::nullopt);
  UpdateNotice notice(version);
  notice.place_at_bottom(96);
  notice.show();
  // Never longer than a watch with its wait for a verdict.
  QTimer::singleShot(std::chrono::milliseconds(vexil_updater::health::WatchTimes{}.deadline) +
                         std::chrono::seconds(15),
                     &app, &QApplication::quit);
  return app.exec();
}

}  // namespace vexil_ui::windows::app::updater
