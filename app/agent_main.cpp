// The tray agent: the whole program with its Qt user interface, started by the entry (main.cpp)
// once it knows that no other instance runs.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vexil_capture/sources.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/run/shell_hooks.h"
#include "vexil_ui/shell/relaunch.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/windows/app/instance_notice/instance_notice.h"
#include "vexil_ui/windows/app/updater/notice.h"

namespace {

// The settings window's title ("common-settings") in every language of the catalogues: the
// capture library tells the program's own settings window by it, whatever the language it shows.
std::vector<std::string> settings_window_titles() {
  std::vector<std::string> titles;
  for (const QString& title : vexil_ui::i18n::manager::t_every_language("common-settings"))
    titles.push_back(title.toStdString());
  return titles;
}

}  // namespace

int main(int argc, char** argv) {
  // Started by the watcher after an update: only the notice that the update is under way.
  if (argc == 4 && std::strcmp(argv[1], vexil_ui::shell::kUpdateNoticeArgument) == 0)
    return vexil_ui::windows::app::updater::run_update_notice(argc, argv, argv[2],
                                                              std::atoi(argv[3]));
  // Started by a start whose running instance did not answer: only the notice that says so.
  if (argc == 3 &&
      std::strcmp(argv[1], vexil_ui::shell::single_instance::kNoAnswerNoticeArgument) == 0)
    return vexil_ui::windows::app::instance_notice::run_no_answer_notice(argc, argv,
                                                                         std::atoi(argv[2]));
  // Started by a start whose way to the instance socket is held: only the notice that says so.
  if (argc == 4 &&
      std::strcmp(argv[1], vexil_ui::shell::single_instance::kBlockedNoticeArgument) == 0)
    return vexil_ui::windows::app::instance_notice::run_blocked_notice(
        argc, argv, std::strcmp(argv[2], vexil_ui::shell::single_instance::kBlockedHeld) == 0,
        argv[3]);
  // Pictures of hundreds of megabytes come and go. glibc would raise its mapping threshold to
  // the size of the largest block freed, after which every buffer below 32 MB (stills, thumbnails,
  // PNG rows) lands in heaps that stay resident once freed. A fixed threshold keeps blocks of a
  // megabyte and more in mappings of their own, which go back to the system when freed.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  vexil_capture::sources::set_settings_titles(settings_window_titles());
  return vexil_ui::run::run(argc, argv, vexil_ui::run::shell_hooks());
}
