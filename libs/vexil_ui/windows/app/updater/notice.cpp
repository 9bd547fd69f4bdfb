#include "vexil_ui/windows/app/updater/notice.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/brand.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_updater/health.h"

namespace vexil_ui::windows::app::updater {

UpdateNotice::UpdateNotice(const std::string& version, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName("update-notice");
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(i18n::manager::t("updater-title"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 12, 22, 12);
  row->setSpacing(12);
  row->addWidget(shell::brand::logo(28));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* heading = styled_label(QString::fromStdString(i18n::manager::lookup_message(
                                   "updater-restarting", {i18n::Arg("version", version)})),
                               14, 600, QColor(0xFF, 0xFF, 0xFF));
  heading->setObjectName("update-notice-text");
  column->addWidget(heading);
  column->addWidget(
      styled_label(i18n::manager::t("updater-restarting-hint"), 12, 400, QColor(0xC8, 0xC8, 0xD0)));
  row->addLayout(column);
  adjustSize();
}

void UpdateNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 14, 14);
  p.fillPath(path, QColor(0x1E, 0x1E, 0x24, 235));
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
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    notice.move(area.center().x() - notice.width() / 2, area.bottom() - notice.height() - 96);
  }
  notice.show();
  // Never longer than a watch with its wait for a verdict.
  QTimer::singleShot(std::chrono::milliseconds(vexil_updater::health::WatchTimes{}.deadline) +
                         std::chrono::seconds(15),
                     &app, &QApplication::quit);
  return app.exec();
}

}  // namespace vexil_ui::windows::app::updater
