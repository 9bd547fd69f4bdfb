#include "vexil_ui/windows/app/updater/updater.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <thread>

#include "vexil_core/fs.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_net/testing/loopback_http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/run/update_check.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_updater/download.h"
#include "vexil_updater/testing/feed.h"
#include "vexil_updater/update_state.h"

namespace {

namespace up = vexil_ui::windows::app::updater;
namespace feed = vexil_updater::testing;
namespace stdfs = std::filesystem;
using vexil_net::testing::Route;

using vexil_ui::testing::wait_for;

// The window over a loopback feed signed with the test keys and an installed 0.3.0 (935).
class UpdaterWindow : public ::testing::Test {
 protected:
  UpdaterWindow() : scope_(make_services()) {
    write(root() / "versions/0.3.0/bin/glimmet", "#!/bin/sh\n");
    stdfs::permissions(root() / "versions/0.3.0/bin/glimmet", stdfs::perms::owner_all);
    stdfs::create_directory_symlink("versions/0.3.0", root() / "current");
    archive_ = feed::make_zip(feed::version_folder());
    manifest_ = feed::release("0.4.0", 1043, server_.url("/glimmet-0.4.0.zip"));
    keys_.sign_release(manifest_, archive_);
    Route zip;
    zip.body = archive_;
    zip.ranges = true;
    server_.set_route("/glimmet-0.4.0.zip", zip);
    saved_hook_ = up::installed_hook();
    up::installed_hook() = [this](const stdfs::path& exe,
                                  const vexil_updater::installer::Installation&) {
      relaunched_ = exe;
    };
  }
  ~UpdaterWindow() override {
    up::installed_hook() = saved_hook_;
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }

  static void write(const stdfs::path& p, const std::string& text) {
    stdfs::create_directories(p.parent_path());
    ASSERT_TRUE(vexil_core::fs::write_file_atomic(p, text).ok());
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

  vexil_updater::UpdateOffer offer(bool required = false, bool notes = false) const {
    vexil_updater::UpdateOffer o{manifest_, required};
    if (notes) o.manifest.release_notes = vexil_updater::ReleaseNotes{"What's new", "https://n"};
    return o;
  }

  template <class T>
  T* child(up::UpdaterView* view, const char* name) {
    return view->findChild<T*>(QString::fromLatin1(name));
  }

  QStringList buttons(up::UpdaterView* view) {
    QStringList out;
    for (auto* b : view->findChildren<QPushButton*>()) out << b->objectName();
    return out;
  }

  vexil_ui::testing::QtAppFirst qt_;
  vexil_ui::testing::ScopedAppState app_;
  vexil_net::testing::LoopbackHttpServer server_;
  vexil_core::testing::TempDir dir_{"updater-window"};
  feed::TestKeys keys_ = feed::TestKeys::from_seed(11);
  feed::ServicesScope scope_;
  std::string archive_;
  vexil_updater::UpdateManifest manifest_;
  up::Installed saved_hook_;
  stdfs::path relaunched_;
};

TEST_F(UpdaterWindow, WithoutNetworkTheCheckFailsAndRetries) {
  auto s = *vexil_updater::services();
  s.feed_url = "http://127.0.0.1:1/glim/linux/updates/stable.json";
  feed::ServicesScope offline(s);
  auto* view = up::open(*app_, std::nullopt);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(std::holds_alternative<up::Checking>(view->state()));
  EXPECT_EQ(child<QLabel>(view, "updater-status")->text(), "Checking for updates…");
  EXPECT_TRUE(buttons(view).isEmpty());
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Failed>(view->state()); }));
  auto* error = child<vexil_ui::text::selectable::SelectableText>(view, "updater-error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(),
            "Glimmet could not reach the update server. Check the connection and try again.");
  // The error is selectable: a double click selects it all and Ctrl+C copies it.
  QApplication::clipboard()->setText("-");
  QTest::mouseDClick(error, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseRelease(error, Qt::LeftButton, {}, QPoint(4, 4));
  QTest::keyClick(error, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), error->text());
  vexil_ui::text::selectable::clear_label_selection();
  EXPECT_EQ(buttons(view), (QStringList{"updater-close", "updater-retry"}));
  child<QPushButton>(view, "updater-retry")->click();
  EXPECT_TRUE(std::holds_alternative<up::Checking>(view->state()));
  EXPECT_FALSE(app_->settings.general.installation_id.empty());  // made for the first check
}

TEST_F(UpdaterWindow, OfferShowsAtOnceWithoutARequest) {
  auto* view = up::open(*app_, offer());
  ASSERT_TRUE(std::holds_alternative<up::Available>(view->state()));
  EXPECT_EQ(buttons(view), (QStringList{"updater-later", "updater-download"}));
  EXPECT_EQ(child<QLabel>(view, "updater-notes"), nullptr);
  EXPECT_EQ(child<QLabel>(view, "updater-mandatory"), nullptr);
  view->close();
  QCoreApplication::processEvents();

  view = up::open(*app_, offer(true, true));
  EXPECT_EQ(buttons(view), (QStringList{"updater-download"}));
  ASSERT_NE(child<QLabel>(view, "updater-notes"), nullptr);
  EXPECT_TRUE(child<QLabel>(view, "updater-notes")->text().contains("What's new"));
  EXPECT_NE(child<QLabel>(view, "updater-mandatory"), nullptr);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterWindow, PercentTruncates) {
  EXPECT_EQ(up::percent(999, 1000), 99);
  EXPECT_EQ(up::percent(1000, 1000), 100);
  EXPECT_EQ(up::percent(5000, 1000), 100);
  EXPECT_EQ(up::percent(123, 0), 0);
  EXPECT_EQ(up::percent(0, 1000), 0);
}

TEST_F(UpdaterWindow, DownloadVerifyAndUpdateNow) {
  auto* view = up::open(*app_, offer());
  child<QPushButton>(view, "updater-download")->click();
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Ready>(view->state()); }))
      << buttons(view).join(",").toStdString();
  EXPECT_EQ(buttons(view), (QStringList{"updater-install"}));
  EXPECT_EQ(view->received(), archive_.size());

  // Not in the middle of a recording.
  app_->phase = vexil_ui::state::RecordPhase::Recording;
  app_->notify();
  EXPECT_FALSE(child<QPushButton>(view, "updater-install")->isEnabled());
  app_->phase = vexil_ui::state::RecordPhase::Idle;
  app_->notify();
  child<QPushButton>(view, "updater-install")->click();
  ASSERT_TRUE(wait_for([&] { return !relaunched_.empty(); }));
  // Unpacked beside the running version; current moves only once the new version answers the
  // watcher, not here.
  EXPECT_EQ(relaunched_, root() / "versions/0.4.0/bin/glimmet");
  EXPECT_EQ(stdfs::read_symlink(root() / "current"), "versions/0.3.0");
}

TEST_F(UpdaterWindow, CancelReturnsToTheOfferAndTheNextDownloadResumes) {
  Route stall;
  stall.body = archive_;
  stall.ranges = true;
  stall.stall_after = archive_.size() / 2;
  stall.stall_ms = 30000;
  server_.set_route("/glimmet-0.4.0.zip", stall);
  auto* view = up::open(*app_, offer());
  child<QPushButton>(view, "updater-download")->click();
  ASSERT_TRUE(std::holds_alternative<up::Downloading>(view->state()));
  ASSERT_TRUE(wait_for([&] { return view->received() == archive_.size() / 2; }));
  child<QPushButton>(view, "updater-cancel")->click();
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Available>(view->state()); }));
  EXPECT_EQ(std::get<up::Available>(view->state()).offer.manifest.version, "0.4.0");

  stall.stall_ms = 0;
  server_.set_route("/glimmet-0.4.0.zip", stall);
  child<QPushButton>(view, "updater-download")->click();
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Ready>(view->state()); }));
  ASSERT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(server_.header_of(1, "Range"), "bytes=" + std::to_string(archive_.size() / 2) + "-");
}

TEST_F(UpdaterWindow, ClosingTheWindowEndsItsDownload) {
  Route stall;
  stall.body = archive_;
  stall.ranges = true;
  stall.stall_after = 100;
  stall.stall_ms = 30000;
  server_.set_route("/glimmet-0.4.0.zip", stall);
  auto* view = up::open(*app_, offer());
  child<QPushButton>(view, "updater-download")->click();
  ASSERT_TRUE(wait_for([&] { return view->received() == 100; }));
  view->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The partial file is free again (its lock went with the download) and holds what came.
  std::atomic<bool> cancel{false};
  stall.stall_ms = 0;
  server_.set_route("/glimmet-0.4.0.zip", stall);
  vexil_core::Result<stdfs::path, vexil_updater::UpdateError> again =
      vexil_core::Err{vexil_updater::UpdateError::network("not run")};
  ASSERT_TRUE(wait_for(
      [&] {
        again = vexil_updater::download::download(manifest_, nullptr, cancel, std::nullopt,
                                                  std::nullopt);
        return again.ok();
      },
      std::chrono::seconds(3)));
  EXPECT_EQ(server_.header_of(server_.requests().size() - 1, "Range"), "bytes=100-");
}

// "Check for Updates…" with the window open fronts it and checks again: a settled window shows
// the feed's current answer (or the offer it is given); a download goes on untouched.
TEST_F(UpdaterWindow, ReopeningFrontsTheOpenWindowAndRefreshesIt) {
  auto* first = up::open(*app_, offer());
  EXPECT_EQ(app_->app_window_count, 1u);
  auto* again = up::open(*app_, std::nullopt);
  EXPECT_EQ(again, first);
  EXPECT_EQ(app_->app_window_count, 1u);
  EXPECT_TRUE(std::holds_alternative<up::Checking>(first->state()));
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Failed>(first->state()); }));
  EXPECT_EQ(server_.requests().size(), 1u);  // the feed has nothing at this address yet

  Route feed_route;
  feed_route.body = feed::to_json(manifest_);
  server_.set_route("/glim/linux/updates/stable.json", feed_route);
  up::open(*app_, std::nullopt);
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Available>(first->state()); }));

  // A download in progress is not interrupted by another opening.
  Route slow;
  slow.body = archive_;
  slow.stall_ms = 5000;
  slow.stall_after = 10;
  server_.set_route("/glimmet-0.4.0.zip", slow);
  first->start_download(offer());
  ASSERT_TRUE(std::holds_alternative<up::Downloading>(first->state()));
  const size_t requests = server_.requests().size();
  EXPECT_EQ(up::open(*app_, std::nullopt), first);
  EXPECT_EQ(up::open(*app_, offer()), first);
  EXPECT_TRUE(std::holds_alternative<up::Downloading>(first->state()));
  first->cancel_download();
  ASSERT_TRUE(wait_for([&] { return std::holds_alternative<up::Available>(first->state()); }));
  EXPECT_GE(server_.requests().size(), requests);
  first->close();
  ASSERT_TRUE(wait_for([&] { return app_->app_window_count == 0; }));
}

// A build without an update key says so in the user's language and asks no feed: neither the
// window nor the launch check.
TEST_F(UpdaterWindow, BuildWithoutKeySaysSoAndMakesNoRequest) {
  auto s = *vexil_updater::services();
  s.public_key = "";
  feed::ServicesScope no_key(s);
  const struct {
    const char* language;
    QString heading;
  } cases[] = {{"en-US", "Updates are not set up for this build"},
               {"zh-CN", QString::fromUtf8("此版本未配置更新")}};
  for (const auto& c : cases) {
    vexil_ui::i18n::manager::init(c.language);
    auto* view = up::open(*app_, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<up::NotSetUp>(view->state())) << c.language;
    EXPECT_EQ(child<QLabel>(view, "updater-not-set-up")->text(), c.heading);
    EXPECT_EQ(buttons(view), (QStringList{"updater-close"}));
    view->start_check();  // Retry has nothing to retry either
    EXPECT_TRUE(std::holds_alternative<up::NotSetUp>(view->state()));
    view->close();
    QCoreApplication::processEvents();
  }
  vexil_ui::i18n::manager::init("en-US");
  vexil_ui::run::update_check_task(*app_, std::chrono::milliseconds(0));
  ASSERT_TRUE(wait_for([&] { return !app_->settings.general.installation_id.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(app_->updater_window.isNull());
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterWindow, EscapeClosesAndTheWindowOpensCentred) {
  auto* view = up::open(*app_, offer());
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QPoint centre = screen->availableGeometry().center();
  EXPECT_LE((view->frameGeometry().center() - centre).manhattanLength(), 4)
      << view->frameGeometry().center().x() << "," << view->frameGeometry().center().y();
  QTest::keyClick(view, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app_->updater_window.isNull());
}

// The release time shows as a date of the user's language; text that is no time shows as it is.
TEST_F(UpdaterWindow, ReleaseDateInTheUsersLanguage) {
  const struct {
    const char* language;
    const char* published;
    QString shown;
  } cases[] = {
      {"en-US", "2026-03-01T12:00:00Z", "Sunday, March 1, 2026"},
      {"zh-CN", "2026-03-01T12:00:00Z", QString::fromUtf8("2026年3月1日星期日")},
      {"en-US", "2026-03-01T12:00:00.250Z", "Sunday, March 1, 2026"},
      {"en-US", "early March", "early March"},
  };
  for (const auto& c : cases) {
    vexil_ui::i18n::manager::init(c.language);
    EXPECT_EQ(up::release_date(c.published), c.shown) << c.language << " " << c.published;
  }
  vexil_ui::i18n::manager::init("en-US");
  auto o = offer();
  o.manifest.published_at = "2026-03-01T12:00:00Z";
  auto* view = up::open(*app_, o);
  EXPECT_EQ(child<QLabel>(view, "updater-published")->text(), "Released Sunday, March 1, 2026");
}

// A rolled-back update is told once, at the next start, in the user's language.
TEST_F(UpdaterWindow, RolledBackUpdateIsToldOnce) {
  vexil_updater::update_state::UpdateState st;
  st.previous_version = "0.3.0";
  st.previous_build = 935;
  st.target_version = "0.4.0";
  st.target_build = 1043;
  st.status = vexil_updater::update_state::kFailed;
  st.failure = "exited with status 127 before it answered";
  ASSERT_TRUE(vexil_updater::update_state::write(st).ok());

  up::report_last_update(*app_);
  auto* view = qobject_cast<up::UpdaterView*>(app_->updater_window.data());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(std::holds_alternative<up::RolledBack>(view->state()));
  EXPECT_EQ(child<QLabel>(view, "updater-rolled-back")->text(), "Version 0.4.0 could not start");
  EXPECT_EQ(child<vexil_ui::text::selectable::SelectableText>(view, "updater-error")->text(),
            "It quit (status 127) before it answered.");
  // The notice asks no feed.
  vexil_ui::testing::settle();
  EXPECT_TRUE(std::holds_alternative<up::RolledBack>(view->state()));
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(vexil_updater::update_state::read()->reported);
  view->close();
  ASSERT_TRUE(wait_for([&] { return app_->updater_window.isNull(); }));

  up::report_last_update(*app_);
  EXPECT_TRUE(app_->updater_window.isNull());

  // An update that went well is told nobody by a window.
  st.status = vexil_updater::update_state::kInstalled;
  st.failure.clear();
  ASSERT_TRUE(vexil_updater::update_state::write(st).ok());
  up::report_last_update(*app_);
  EXPECT_TRUE(app_->updater_window.isNull());
  EXPECT_TRUE(vexil_updater::update_state::read()->reported);
  // The version it went to says so once, by a toast.
  const std::string running = vexil_updater::services()->current.version.to_string();
  st.target_version = running;
  st.reported = false;
  ASSERT_TRUE(vexil_updater::update_state::write(st).ok());
  const std::string told = "shot toast: Glimmet is updated to " + running;
  up::report_last_update(*app_);
  EXPECT_TRUE(app_->updater_window.isNull());
  EXPECT_TRUE(vexil_ui::testing::logged(told));
  EXPECT_TRUE(vexil_updater::update_state::read()->reported);
}

// A state that is refused, and a pending switch no start can settle (a state not this
// installation's that cannot be moved aside), are each told by a notice that names the file
// whole; the one the user must act on stays long enough to be read and acted on.
TEST_F(UpdaterWindow, ARefusedStateAndAStrandedSwitchAreToldNamingTheirFile) {
  struct Case {
    const char* name;
    const char* target;
    bool blocked;  // something stands where a refused state is set aside
    const char* id;
    bool lasting;
  } cases[] = {
      {"names that are paths", "../../victim", false, "updater-state-refused", false},
      {"older target, not movable", "0.2.9", true, "updater-switch-stuck", true},
  };
  const stdfs::path updates = dir_ / "updates";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(updates);
    write(root() / "versions/0.2.9/bin/glimmet", "#!/bin/sh\n");
    vexil_updater::update_state::UpdateState st;
    st.previous_version = "0.3.0";
    st.target_version = c.target;
    write(updates / "update-state.json", vexil_updater::update_state::to_text(st));
    if (c.blocked) stdfs::create_directories(updates / "update-state.json.refused/earlier");

    up::report_last_update(*app_);
    auto* toast =
        qobject_cast<vexil_ui::windows::toast::ShotToastView*>(app_->shot_toast_window.data());
    ASSERT_NE(toast, nullptr);
    // The file it names: the refused state under its kept name, or the state in the way.
    stdfs::path named = updates / "update-state.json";
    if (!c.blocked) {
      for (const auto& e : stdfs::directory_iterator(updates))
        if (e.path().filename().string().starts_with("update-state.json.refused-"))
          named = e.path();
      ASSERT_NE(named, updates / "update-state.json") << "the refused state was not kept";
    }
    // Its sentence, the path last (its folder shortened where the lines would cut it).
    const QString sentence =
        QString::fromStdString(i18n::manager::lookup_message(c.id, {i18n::Arg("path", "")}));
    EXPECT_TRUE(toast->message().startsWith(sentence)) << toast->message().toStdString();
    EXPECT_TRUE(
        toast->lines().join(QString()).endsWith(QString::fromStdString(named.filename().string())));
    EXPECT_EQ(toast->remaining_ms() > vexil_ui::windows::toast::ShotToastView::kLifetimeMs,
              c.lasting)
        << toast->remaining_ms();
    // Nothing was deleted: the state is where it was or under its kept name.
    EXPECT_TRUE(stdfs::is_regular_file(named));
    EXPECT_TRUE(stdfs::is_directory(root() / "versions/0.2.9"));
    vexil_ui::windows::close_shot_toast(*app_);
  }
}

TEST_F(UpdaterWindow, LaunchCheckOpensTheWindowOnlyOnAnOffer) {
  // Failures pass without a word.
  {
    auto s = *vexil_updater::services();
    s.feed_url = "http://127.0.0.1:1/glim/linux/updates/stable.json";
    feed::ServicesScope offline(s);
    vexil_ui::run::update_check_task(*app_, std::chrono::milliseconds(0));
    ASSERT_TRUE(wait_for([&] { return !app_->settings.general.installation_id.empty(); }));
    // The check has failed and handed nothing back.
    EXPECT_TRUE(vexil_ui::testing::settle());
    EXPECT_TRUE(app_->updater_window.isNull());
  }
  Route feed_route;
  feed_route.body = feed::to_json(manifest_);
  server_.set_route("/glim/linux/updates/stable.json", feed_route);
  vexil_ui::run::update_check_task(*app_, std::chrono::milliseconds(0));
  ASSERT_TRUE(wait_for([&] { return !app_->updater_window.isNull(); }));
  auto* view = qobject_cast<up::UpdaterView*>(app_->updater_window.data());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(std::holds_alternative<up::Available>(view->state()));
  EXPECT_EQ(server_.header_of(0, "X-App-Id"), "Glimmet");
}

}  // namespace
