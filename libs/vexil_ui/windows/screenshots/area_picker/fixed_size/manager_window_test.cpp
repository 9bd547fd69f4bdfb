// The preset manager (offscreen): which row carries the "Default" badge, what "Set default" and
// delete write to settings.json, and one window however often it is asked for.
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/manager_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <mutex>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {
namespace {

using vexil_app::settings::FixedSizePreset;

FixedSizePreset preset(std::string id, std::string name, uint32_t w, uint32_t h) {
  return FixedSizePreset{std::move(id), std::move(name), w, h, {}, {}, {}, false};
}

class PresetManager : public ::testing::Test {
 protected:
  void SetUp() override { testing::qt_app(); }
  void TearDown() override { delete app_->fixed_size_manager_window.data(); }

  FixedSizePresetManagerView* open() { return open_fixed_size_manager(*app_); }
  QWidget* row(FixedSizePresetManagerView* w, const QString& id) {
    return w->findChild<QWidget*>(id);
  }
  bool badged(FixedSizePresetManagerView* w, const QString& id) {
    QWidget* r = row(w, id);
    return r != nullptr && r->findChild<QLabel*>(QStringLiteral("fs-mgr-badge")) != nullptr;
  }
  void click(FixedSizePresetManagerView* w, const QString& id) {
    auto* b = w->findChild<QPushButton*>(id);
    ASSERT_NE(b, nullptr) << id.toStdString();
    b->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the last save wrote.
  vexil_app::settings::ScreenshotSettings saved() {
    app_->flush_settings();
    std::lock_guard lock(written_->mutex);
    return written_->last.screenshot;
  }

  struct Written {
    std::mutex mutex;
    vexil_app::settings::Settings last;
  };
  static state::StateServices services(std::shared_ptr<Written> written) {
    state::StateServices s = testing::ScopedAppState::fixed_services();
    s.save_settings = [written](const vexil_app::settings::Settings& settings)
        -> vexil_core::Result<void, vexil_app::settings::SettingsIoError> {
      std::lock_guard lock(written->mutex);
      written->last = settings;
      return {};
    };
    return s;
  }
  std::shared_ptr<Written> written_ = std::make_shared<Written>();
  testing::ScopedAppState app_{services(written_)};
};

TEST_F(PresetManager, RowsShowNamesSizesAndWhichIsTheDefault) {
  EXPECT_EQ(manager_row_label("Untitled", 1280, 720), QStringLiteral("Untitled · 1280×720"));

  // No presets: the None row alone, as the default.
  FixedSizePresetManagerView* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(badged(w, "fs-mgr-none"));
  EXPECT_EQ(w->findChild<QPushButton*>("fs-mgr-none-def"), nullptr);

  // A default that names no preset: nobody carries the badge.
  app_->settings.screenshot.fixed_size_presets = {preset("fs-1", "Shelf", 800, 600)};
  app_->settings.screenshot.default_fixed_size_preset_id = "fs-gone";
  app_->notify();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(badged(w, "fs-mgr-none"));
  EXPECT_FALSE(badged(w, "fs-mgr-fs-1"));
  EXPECT_NE(w->findChild<QPushButton*>("fs-def-fs-1"), nullptr);

  // Two presets sharing an id are both the default.
  app_->settings.screenshot.fixed_size_presets = {preset("fs-1", "Shelf", 800, 600),
                                                  preset("fs-1", "Shelf", 800, 600),
                                                  preset("fs-2", "Wide", 1920, 1080)};
  app_->settings.screenshot.default_fixed_size_preset_id = "fs-1";
  app_->notify();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto rows = w->findChildren<QWidget*>("fs-mgr-fs-1");
  ASSERT_EQ(rows.size(), 2);
  for (QWidget* r : rows) EXPECT_NE(r->findChild<QLabel*>(QStringLiteral("fs-mgr-badge")), nullptr);
  EXPECT_FALSE(badged(w, "fs-mgr-fs-2"));
}

TEST_F(PresetManager, SetDefaultAndDeleteAreSavedAtOnce) {
  app_->settings.screenshot.fixed_size_presets = {preset("fs-1", "Shelf", 800, 600),
                                                  preset("fs-2", "Wide", 1920, 1080)};
  FixedSizePresetManagerView* w = open();
  ASSERT_NE(w, nullptr);

  click(w, "fs-def-fs-2");
  EXPECT_EQ(saved().default_fixed_size_preset_id, std::optional<std::string>("fs-2"));
  EXPECT_TRUE(badged(w, "fs-mgr-fs-2"));

  click(w, "fs-mgr-none-def");
  EXPECT_EQ(saved().default_fixed_size_preset_id, std::nullopt);
  EXPECT_TRUE(badged(w, "fs-mgr-none"));

  // Deleting the default preset leaves None as the default and the other preset in place.
  click(w, "fs-def-fs-2");
  click(w, "fs-del-fs-2");
  const auto after = saved();
  ASSERT_EQ(after.fixed_size_presets.size(), 1u);
  EXPECT_EQ(after.fixed_size_presets[0].id, "fs-1");
  EXPECT_EQ(after.default_fixed_size_preset_id, std::nullopt);
  EXPECT_EQ(row(w, "fs-mgr-fs-2"), nullptr);
  EXPECT_TRUE(badged(w, "fs-mgr-none"));
}

TEST_F(PresetManager, OneWindowEscapeClosesItAndTheNextOpenIsNew) {
  FixedSizePresetManagerView* first = open();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(open(), first);
  const QPointer<QWidget> watched(first);
  QTest::keyClick(first, Qt::Key_Escape);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watched.isNull();
  }));
  FixedSizePresetManagerView* second = open();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->size(), QSize(420, 360));
  // The footer's Close button closes it as Escape does.
  const QPointer<QWidget> closed(second);
  click(second, "fs-mgr-close");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed.isNull();
  }));
  EXPECT_TRUE(app_->fixed_size_manager_window.isNull());
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
