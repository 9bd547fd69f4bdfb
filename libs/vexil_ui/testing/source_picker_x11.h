// What the X11 tests of the recording source pickers share: the X11 application in en-US, an
// app state, the pickers closed after each test, and the screen saved for a look when
// VEXIL_SHOTS_DIR is set.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/recordings/area_picker/opener.h"

namespace vexil_ui::testing {

inline void run_events_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

class SourcePickerX11 : public ::testing::Test {
 protected:
  struct X11First {
    X11First() { x11_qt_app(); }
  };

  void SetUp() override { i18n::manager::init(std::string("en-US")); }
  void TearDown() override {
    windows::recordings::area_picker::close_recording_pickers(*app_);
    run_events_for(50);
  }
  // The whole screen as <VEXIL_SHOTS_DIR>/<name>.png, when that is set.
  static void save_screen(const std::string& name) {
    const char* dir = std::getenv("VEXIL_SHOTS_DIR");
    if (dir == nullptr) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    if (std::system(("import -window root '" + path + "'").c_str()) != 0)
      ADD_FAILURE() << "could not save " << path;
  }

  X11First first_;
  ScopedAppState app_;
};

}  // namespace vexil_ui::testing
