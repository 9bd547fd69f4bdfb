// The recording window picker without a window system, on a fake window list: the lit window
// with its card, Return and a click committing `last_window`, Escape leaving it, and an empty
// list that shows why and ignores clicks.
#include "vexil_ui/windows/recordings/window_picker/window_picker_view.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/label_mouse.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/recordings/window_picker/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::recordings::window_picker {
namespace {
namespace view_test {

using vexil_app::settings::RecordSource;

using vexil_ui::testing::settle;
using vexil_ui::testing::wait_for;

WindowSource window(uint64_t id, std::string app, std::string title, double x, double y, uint32_t w,
                    uint32_t h, uint32_t order) {
  WindowSource s;
  s.id = id;
  s.app_name = std::move(app);
  s.title = std::move(title);
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.order = order;
  return s;
}

class WindowPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.last_source = RecordSource::Display;
    app_->settings.last_window = 5;
  }
  void TearDown() override {
    for (auto& p : app_->window_pickers)
      if (!p.isNull()) p->close();
    app_->window_pickers.clear();
    picker_monitors::remove_event_monitors();
    settle();
  }
  void open_with(std::vector<WindowSource> windows) {
    auto pointer = pointer_;
    open(*app_, [windows, pointer] {
      pickers::WindowPickerServices s;
      s.list_windows = [windows] { return windows; };
      s.window_under_cursor = [] { return std::optional<uint64_t>(); };
      s.pointer = [pointer] { return std::optional<vexil_capture::Point>(*pointer); };
      s.compositing = [] { return true; };
      return s;
    });
    // Listed once more after the first event, then following the pointer.
    EXPECT_TRUE(wait_for([&] {
      auto* tick =
          picker() ? picker()->findChild<QTimer*>(QStringLiteral("window-picker-tick")) : nullptr;
      return tick != nullptr && tick->isActive();
    }));
  }
  WindowPickerView* picker() {
    return app_->window_pickers.empty()
               ? nullptr
               : qobject_cast<WindowPickerView*>(app_->window_pickers.front().data());
  }
  text::selectable::SelectableText* line(const char* id) {
    return picker()->findChild<text::selectable::SelectableText*>(QString::fromLatin1(id));
  }
  QString text(const char* id) { return QString::fromStdString(line(id)->text()); }
  int calls(const std::string& name) {
    return int(std::count(flow_.calls().begin(), flow_.calls().end(), name));
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  std::shared_ptr<vexil_capture::Point> pointer_ =
      std::make_shared<vexil_capture::Point>(vexil_capture::Point{150, 150});
};

TEST_F(WindowPicker, LightsTheFrontWindowAndReturnRecordsIt) {
  open_with({window(1, "Files", "Home", 0, 0, 800, 600, 2),
             window(2, "", "xterm", 100, 100, 400, 300, 1)});
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(app_->settings.last_source, RecordSource::Window) << "set on opening";
  EXPECT_TRUE(
      vexil_ui::windows::window_role(picker()).startsWith(QStringLiteral("Vexil Overlay ")));
  EXPECT_EQ(picker()->hovered(), std::optional<uint64_t>(2));
  EXPECT_EQ(text("win-headline"), QStringLiteral("xterm"));
  EXPECT_EQ(text("win-title"), QStringLiteral("xterm"));
  EXPECT_EQ(text("win-size"), QStringLiteral("400\u00D7300"));
  EXPECT_EQ(picker()->hint_text(), i18n::manager::t("record-window-hint"));
  // The pointer moves onto the window behind: the next tick lights it.
  *pointer_ = {50, 50};
  EXPECT_TRUE(wait_for([&] { return picker()->hovered() == std::optional<uint64_t>(1); }));
  EXPECT_EQ(picker()->hovered(), std::optional<uint64_t>(1));
  EXPECT_EQ(text("win-headline"), QStringLiteral("Files"));
  EXPECT_EQ(text("win-title"), QStringLiteral("Home"));

  picker_monitors::key_chain().cancel = false;
  QTest::keyClick(picker(), Qt::Key_Escape);
  EXPECT_TRUE(picker_monitors::key_chain().cancel.exchange(false));
  EXPECT_EQ(app_->settings.last_window, std::optional<uint64_t>(5)) << "Escape leaves it";
  QTest::keyClick(picker(), Qt::Key_Return);
  settle();
  EXPECT_EQ(app_->settings.last_window, std::optional<uint64_t>(1));
  EXPECT_EQ(app_->settings.last_source, RecordSource::Window);
  EXPECT_EQ(calls("close_source_pickers"), 1);
  EXPECT_EQ(calls("start_or_countdown"), 1);
}

// The card's Start button records the lit window as Return does.
TEST_F(WindowPicker, TheStartButtonRecordsTheLitWindow) {
  open_with({window(1, "Files", "Home", 0, 0, 800, 600, 2),
             window(2, "", "xterm", 100, 100, 400, 300, 1)});
  ASSERT_NE(picker(), nullptr);
  EXPECT_TRUE(wait_for([&] { return picker()->hovered() == std::optional<uint64_t>(2); }));
  ASSERT_NE(picker()->start_button(), nullptr);
  picker()->start_button()->click();
  settle();
  EXPECT_EQ(app_->settings.last_window, std::optional<uint64_t>(2));
  EXPECT_EQ(calls("close_source_pickers"), 1);
  EXPECT_EQ(calls("start_or_countdown"), 1);
}

// The card's lines can be selected and copied: a press on a line selects and does not record;
// Ctrl+C reaches the line through the picker, which holds the keyboard. A click off the card
// still records the lit window.
TEST_F(WindowPicker, TheCardsLinesAreSelectedAndAClickElsewhereStillRecords) {
  open_with({window(2, "Files", "Home", 100, 100, 400, 300, 1)});
  ASSERT_NE(picker(), nullptr);
  picker()->show();
  (void)QTest::qWaitForWindowExposed(picker());
  EXPECT_TRUE(wait_for([&] { return picker()->hovered() == std::optional<uint64_t>(2); }));
  auto* size = line("win-size");
  ASSERT_TRUE(size != nullptr && size->isVisible());
  ASSERT_EQ(size->text(), "400\u00D7300");
  const int y = size->height() / 2;
  testing::drag_over(
      size, QPoint(0, y),
      QPoint(QFontMetrics(size->font()).horizontalAdvance(QStringLiteral("400")), y));
  EXPECT_EQ(testing::copy_with_keys(picker()), QStringLiteral("400"));
  auto* title = line("win-title");
  testing::double_click(title, QPoint(2, title->height() / 2));
  EXPECT_EQ(testing::copy_with_keys(picker()), QStringLiteral("Home"));
  settle();
  EXPECT_EQ(calls("start_or_countdown"), 0) << "selecting records nothing";
  EXPECT_NE(picker(), nullptr);

  QTest::mouseClick(picker(), Qt::LeftButton, {}, QPoint(120, 120));
  settle();
  EXPECT_FALSE(text::selectable::selected_label().has_value());
  EXPECT_EQ(app_->settings.last_window, std::optional<uint64_t>(2));
  EXPECT_EQ(calls("start_or_countdown"), 1);
  text::selectable::clear_label_selection();
}

TEST_F(WindowPicker, NoWindowsSaysWhyAndClicksDoNothing) {
  open_with({});
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->hint_text(), i18n::manager::t("record-no-windows"));
  EXPECT_EQ(picker()->hovered(), std::nullopt);
  QTest::mouseClick(picker(), Qt::LeftButton, {}, QPoint(150, 150));
  QTest::keyClick(picker(), Qt::Key_Return);
  settle();
  EXPECT_NE(picker(), nullptr) << "still open";
  EXPECT_EQ(app_->settings.last_window, std::optional<uint64_t>(5));
  EXPECT_EQ(calls("start_or_countdown"), 0);
}

}  // namespace view_test
}  // namespace
}  // namespace vexil_ui::windows::recordings::window_picker
