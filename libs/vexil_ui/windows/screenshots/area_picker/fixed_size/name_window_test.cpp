// The naming window of a fixed-size preset (offscreen): blank names refused, the trimmed name
// stored by id as the default, one line of text, and the pickers stepping aside and coming back
// exactly once, also when a newer window replaces an open one.
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/name_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {
namespace {

TEST(FixedNaming, NamesAreTrimmedAndStoredById) {
  FixedSizeEditor e = editor_from_selection(Rect{0, 0, 640, 480});
  EXPECT_FALSE(named_preset(draft_preset(e, 1, "Untitled", {}), "   "));
  EXPECT_EQ(named_preset(draft_preset(e, 1, "Untitled", {}), "  Shelf  ")->name, "Shelf");
  EXPECT_EQ(one_line("a\nb\r\nc"), "abc");

  vexil_app::settings::ScreenshotSettings settings;
  for (int i = 0; i < 2; ++i)
    store_named_preset(
        settings,
        *named_preset(draft_preset(e, 7, "Untitled", settings.fixed_size_presets), "Untitled"));
  ASSERT_EQ(settings.fixed_size_presets.size(), 2u);
  EXPECT_NE(settings.fixed_size_presets[0].id, settings.fixed_size_presets[1].id);
  EXPECT_EQ(settings.default_fixed_size_preset_id, settings.fixed_size_presets[1].id);
}

class NamingWindow : public ::testing::Test {
 protected:
  void SetUp() override { testing::qt_app(); }
  void TearDown() override {
    if (auto* w = app_->fixed_size_name_window.data()) delete w;
  }
  void open(std::string name = "Untitled") {
    FixedSizePreset draft{"fs-1", std::move(name), 640, 480, {}, {}, {}, false};
    open_fixed_size_save_name(
        *app_, draft, [this] { ++aside_; }, [this] { ++restored_; },
        [this](const FixedSizePreset& p) { saved_.push_back(p.name); });
  }
  FixedSizeNameWindow* window() {
    return dynamic_cast<FixedSizeNameWindow*>(app_->fixed_size_name_window.data());
  }
  bool gone(QPointer<QWidget> w) {
    return vexil_ui::testing::wait_for([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return w.isNull();
    });
  }
  testing::ScopedAppState app_;
  int aside_ = 0;
  int restored_ = 0;
  std::vector<std::string> saved_;
};

TEST_F(NamingWindow, BlankNameIsRefusedUntilALetterIsTyped) {
  open();
  FixedSizeNameWindow* w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name_field()->text(), "Untitled");
  w->name_field()->set_text("   ");
  emit w->name_field()->edited();
  EXPECT_FALSE(w->save_enabled());
  w->save();
  EXPECT_TRUE(w->empty_message_shown());
  EXPECT_TRUE(saved_.empty());
  w->name_field()->set_text("  Shelf  ");
  emit w->name_field()->edited();
  EXPECT_FALSE(w->empty_message_shown());
  EXPECT_TRUE(w->save_enabled());
  const QPointer<QWidget> watched(w);
  w->save();
  EXPECT_EQ(saved_, std::vector<std::string>{"Shelf"});
  ASSERT_TRUE(gone(watched));
  EXPECT_TRUE(app_->fixed_size_name_window.isNull());
  EXPECT_EQ(app_->settings.screenshot.default_fixed_size_preset_id, "fs-1");
  EXPECT_EQ(app_->settings.screenshot.fixed_size_presets.at(0).name, "Shelf");
  EXPECT_EQ(aside_, 1);
  EXPECT_EQ(restored_, 1);
}

TEST_F(NamingWindow, CancelStoresNothingAndANewerWindowKeepsThePickersAside) {
  open("   ");
  EXPECT_EQ(window()->name_field()->text(), "Untitled");  // a blank draft name is not kept
  const QPointer<QWidget> first(window());
  open();
  ASSERT_TRUE(gone(first));
  EXPECT_EQ(aside_, 2);
  EXPECT_EQ(restored_, 0) << "the replaced window does not bring the pickers back";
  const QPointer<QWidget> second(window());
  second->close();
  ASSERT_TRUE(gone(second));
  EXPECT_EQ(restored_, 1);
  EXPECT_TRUE(saved_.empty());
  EXPECT_TRUE(app_->settings.screenshot.fixed_size_presets.empty());
}

// The window driven by its keys and buttons: typing, Return on a blank name, the message
// leaving with the next edit only, Save and Cancel by click, Escape.
TEST_F(NamingWindow, KeysAndButtonsSaveCancelAndTellABlankName) {
  open();
  FixedSizeNameWindow* w = window();
  ASSERT_NE(w, nullptr);
  text::InputLine* field = w->name_field();
  const size_t untitled = std::string_view("Untitled").size();
  EXPECT_EQ(field->sel().anchor, untitled);  // the caret after the name, nothing selected
  EXPECT_EQ(field->sel().caret, untitled);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, "  ");
  EXPECT_EQ(field->text(), "  ");
  EXPECT_FALSE(w->save_enabled());
  w->findChild<QPushButton*>(QStringLiteral("fs-save-ok"))->click();  // dimmed: takes no click
  EXPECT_FALSE(w->empty_message_shown());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(w->empty_message_shown());
  EXPECT_TRUE(saved_.empty());
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_TRUE(w->empty_message_shown()) << "selecting and moving the caret keep it";
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_FALSE(w->empty_message_shown()) << "an edit takes it away, the name still blank";
  EXPECT_EQ(field->text(), " ");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(w->empty_message_shown());
  QTest::keyClicks(field, "Desk");
  EXPECT_FALSE(w->empty_message_shown());
  EXPECT_EQ(field->text(), " Desk");
  const QPointer<QWidget> watched(w);
  w->findChild<QPushButton*>(QStringLiteral("fs-save-ok"))->click();
  ASSERT_TRUE(gone(watched));
  EXPECT_EQ(saved_, std::vector<std::string>{"Desk"});

  // Return saves; Cancel and Escape store nothing.
  open();
  QPointer<QWidget> next(window());
  window()->name_field()->setFocus();
  QTest::keyClicks(window()->name_field(), "2");
  QTest::keyClick(window()->name_field(), Qt::Key_Return);
  ASSERT_TRUE(gone(next));
  EXPECT_EQ(saved_, (std::vector<std::string>{"Desk", "Untitled2"}));
  open();
  next = window();
  window()->findChild<QPushButton*>(QStringLiteral("fs-save-cancel"))->click();
  ASSERT_TRUE(gone(next));
  open();
  next = window();
  window()->name_field()->setFocus();
  QTest::keyClick(window()->name_field(), Qt::Key_Escape);
  ASSERT_TRUE(gone(next));
  EXPECT_EQ(saved_.size(), 2u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size
