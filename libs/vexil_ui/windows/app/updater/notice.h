// The update notice: while the watcher waits for a new version to answer, no version of the
// program shows anything (the old one has quit, the new one is not up yet). The watcher starts the
// previous version's agent as this small window ("Updating Glimmet to 0.4.0…") and ends it at its
// verdict; the window ends by itself when the watcher is gone or after the longest watch.
#pragma once

#include <QWidget>
#include <string>

#include "vexil_ui/windows/shared/notice_window.h"

namespace vexil_ui::windows::app::updater {

// The notice's window, in the current language.
class UpdateNotice : public NoticeWindow {
  Q_OBJECT

 public:
  explicit UpdateNotice(const std::string& version, QWidget* parent = nullptr);
};

// The agent's run as the notice (`glimmet-agent --update-notice VERSION WATCHER-PID`): the
// language the agent spoke, the window at the bottom centre of the primary screen, until it is
// ended, the watcher `watcher` (its parent) is gone, or the longest watch has passed.
int run_update_notice(int argc, char** argv, const std::string& version, int watcher);

}  // namespace vexil_ui::windows::app::updater
