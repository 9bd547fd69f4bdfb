// The tray's status item as a test leaves it: the item it showed, the menu's lead entries and
// the command channel's published sender go with the test. The program publishes only the first
// channel's sender (it installs once), so without this a later test's install in the same
// process would get a receiver no menu choice reaches.
#pragma once

namespace vexil_ui::testing {

class ScopedStatusItem {
 public:
  ScopedStatusItem();
  ~ScopedStatusItem();
  ScopedStatusItem(const ScopedStatusItem&) = delete;
  ScopedStatusItem& operator=(const ScopedStatusItem&) = delete;
};

}  // namespace vexil_ui::testing
