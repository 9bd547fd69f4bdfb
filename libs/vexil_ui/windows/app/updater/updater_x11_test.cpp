// The update road on a real X server with a test tray: "Check for Updates…" in the tray menu, the
// check against a loopback feed signed with the test keys, Download, Update Now, and the relaunch
// seam given the new program. Each state and the About window (light and dark, English and
// Chinese) are saved as pictures under $VEXIL_SCREENSHOTS (default: the temporary folder).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/tray_task.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/status_item_scope.h"
#include "vexil_ui/testing/tray_host.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/app/about/about.h"
#include "vexil_ui/windows/app/updater/updater.h"
#include "vexil_updater/testing/feed.h"

namespace {

namespace up = vexil_ui::windows::app::updater;
namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;
using vexil_net::testing::Route;

using vexil_ui::testing::wait_for;

stdfs::path shots_dir() {
  const char* dir = std::getenv("VEXIL_SCREENSHOTS");
  stdfs::path p = dir && *dir ? stdfs::path(dir) : stdfs::temp_directory_path() / "vexil-shots";
  stdfs::create_directories(p);
  return p;
}

void shoot(QWidget* w, const std::string& name) {
  QCoreApplication::processEvents();
  w->repaint();
  ASSERT_TRUE(w->grab().save(QString::fromStdString((shots_dir() / (name + ".png")).string())));
}

class UpdaterX11 : public ::testing::Test {
 protected:
  UpdaterX11() : scope_(make_services()) {
    vexil_ui::testing::x11_qt_app();
    const stdfs::path exe = root() / "versions/0.3.0/bin/glimmet";
    stdfs::create_directories(exe.parent_path());
    EXPECT_TRUE(vexil_core::fs::write_file_atomic(exe, "#!/bin/sh\n", 0755).ok());
    stdfs::create_directory_symlink("versions/0.3.0", root() / "current");
    archive_ = feed::make_zip(feed::version_folder());
    auto m = feed::release("0.4.0", 1043, server_.url("/glimmet-0.4.0.zip"));
    m.release_notes = vexil_updater::ReleaseNotes{"What's new in 0.4.0", "https://glimmet.app/n"};
    keys_.sign_release(m, archive_);
    Route zip;
    zip.body = archive_;
    zip.ranges = true;
    zip.stall_after = archive_.size() / 2;
    zip.stall_ms = 1500;  // long enough to see the progress
    server_.set_route("/glimmet-0.4.0.zip", zip);
    Route manifest;
    manifest.body = feed::to_json(m);
    server_.set_route("/glim/linux/updates/stable.json", manifest);
    saved_hook_ = up::installed_hook();
    up::installed_hook() = [this](const stdfs::path& exe,
                                  const vexil_updater::installer::Installation&) {
      relaunched_ = exe;
    };
  }
  ~UpdaterX11() override {
    up::installed_hook() = saved_hook_;
    vexil_ui::i18n::manager::init("en-US");
    vexil_ui::status_item::remove();
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }

  vexil_updater::UpdaterServices make_services() {
    auto s = vexil_updater::default_services();
    s.feed_url = server_.url("/glim/linux/updates/stable.json");
    s.public_key = keys_.public_base64();
    s.current = {*vexil_updater::version::parse_semver("0.3.0"), 935};
    s.exe = root() / "versions/0.3.0/bin/glimmet-agent";
    s.updates_dir = dir_ / "updates";
    return s;
  }
  stdfs::path root() const { return dir_ / "glimmet"; }

  vexil_ui::testing::ScopedStatusItem status_item_;
  vexil_ui::testing::ScopedAppState app_;
  vexil_net::testing::LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-x11"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(12);
  feed::ServicesScope scope_;
  std::string archive_;
  up::Installed saved_hook_;
  stdfs::path relaunched_;
};

TEST_F(UpdaterX11, CheckFromTheTrayDownloadAndUpdateNow) {
  vexil_ui::testing::TrayHost tray;
  ASSERT_TRUE(tray.ok());
  app_->settings.general.show_in_menubar = true;
  auto codes = vexil_ui::status_item::install(*app_);
  ASSERT_TRUE(wait_for([&] { return !tray.pump(10).empty(); }));
  QMenu* menu = vexil_ui::status_item::current_menu();
  ASSERT_NE(menu, nullptr);
  QAction* check = menu->findChild<QAction*>("menu-check-updates");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), "Check for Updates…");
  check->trigger();
  auto code = codes.try_recv();
  ASSERT_TRUE(code.ok());
  vexil_ui::run::perform_tray_code(*app_, code.value());

  auto* view = qobject_cast<up::UpdaterView*>(app_->updater_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(wait_for([&] { return view->isVisible(); }));
  shoot(view, "updater-1-checking");
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Available>(view->state()); }));
  shoot(view, "updater-2-available");
  view->findChild<QPushButton*>("updater-download")->click();
  ASSERT_TRUE(wait_for([&] { return view->received() == archive_.size() / 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // one tick of the progress
  QCoreApplication::processEvents();
  shoot(view, "updater-3-downloading");
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Ready>(view->state()); }));
  shoot(view, "updater-4-ready");
  view->findChild<QPushButton*>("updater-install")->click();
  shoot(view, "updater-5-installing");
  ASSERT_TRUE(wait_for([&] { return !relaunched_.empty(); }));
  // Unpacked beside the running version; current moves only once the new version answers the
  // watcher, not here.
  EXPECT_EQ(relaunched_, root() / "versions/0.4.0/bin/glimmet");
  EXPECT_EQ(stdfs::read_symlink(root() / "current"), "versions/0.3.0");
}

TEST_F(UpdaterX11, FailedStateAndAboutInBothThemesAndLanguages) {
  auto s = *vexil_updater::services();
  s.feed_url = "http://127.0.0.1:1/glim/linux/updates/stable.json";
  feed::ServicesScope offline(s);
  auto* view = up::open(*app_, std::nullopt);
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Failed>(view->state()); }));
  shoot(view, "updater-6-failed");
  view->close();

  using vexil_app::settings::ThemeMode;
  for (ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
    for (const char* lang : {"en-US", "zh-CN"}) {
      app_->settings.general.theme = theme;
      vexil_ui::i18n::manager::init(lang);
      auto* about = vexil_ui::windows::app::about::open(*app_);
      app_->notify();
      ASSERT_TRUE(wait_for([&] { return about->isVisible(); }));
      shoot(about, std::string("about-") + (theme == ThemeMode::Dark ? "dark-" : "light-") + lang);
      about->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// Every state of the updater and About's licences, in English and Chinese, on the X server.
TEST_F(UpdaterX11, EveryStateAndTheLicencesInBothLanguages) {
  for (const char* lang : {"en-US", "zh-CN"}) {
    vexil_ui::i18n::manager::init(lang);
    const std::string suffix = std::string("-") + lang;
    auto o = up::open(*app_, std::nullopt);
    ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Available>(o->state()); }));
    ASSERT_TRUE(wait_for([&] { return o->isVisible(); }));
    shoot(o, "updater-available" + suffix);
    o->findChild<QPushButton*>("updater-download")->click();
    ASSERT_TRUE(wait_for([&] { return o->received() == archive_.size() / 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    QCoreApplication::processEvents();
    shoot(o, "updater-downloading" + suffix);
    ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Ready>(o->state()); }));
    shoot(o, "updater-ready" + suffix);
    {
      auto s = *vexil_updater::services();
      s.feed_url = "http://127.0.0.1:1/glim/linux/updates/stable.json";
      feed::ServicesScope offline(s);
      o->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      o = up::open(*app_, std::nullopt);
      ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Failed>(o->state()); }));
      shoot(o, "updater-failed" + suffix);
      s.public_key = "";
      feed::ServicesScope no_key(s);
      o->start_check();
      ASSERT_TRUE(std::holds_alternative<up::NotSetUp>(o->state()));
      shoot(o, "updater-not-set-up" + suffix);
    }
    o->show_rolled_back({"0.4.0", "0.3.0", "exited with status 127 before it answered"});
    ASSERT_TRUE(std::holds_alternative<up::RolledBack>(o->state()));
    shoot(o, "updater-rolled-back" + suffix);
    o->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stdfs::remove_all(dir_ / "updates");

    auto* about = vexil_ui::windows::app::about::open(*app_);
    ASSERT_TRUE(wait_for([&] { return about->isVisible(); }));
    about->show_licences(true);
    shoot(about, "about-licences" + suffix);
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
