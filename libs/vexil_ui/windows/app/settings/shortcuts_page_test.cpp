// The shortcuts page and the screenshot page's chips, offscreen: recording from the window's keys,
// the conflict question, the groups and the reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLayout>
#include <QTest>
#include <QTimer>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/actions/actions.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/no_animations.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/opener.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::settings {
namespace {

using vexil_app::settings::ShortcutSettings;
using vexil_ui::actions::Action;
using vexil_ui::actions::ActionKind;

using vexil_ui::testing::run_for;

bool bindings_installed() { return !menu::key_for(Action{ActionKind::QuitApp}).isEmpty(); }

class ShortcutsPage : public ::testing::Test {
 protected:
  vexil_ui::testing::NoAnimations no_animations_;
  ShortcutsPage() {
    vexil_ui::testing::qt_app();
    i18n::manager::init(std::string("en-US"));
    app_->settings.screenshot.takeover_prompted = true;
    menu::install_key_bindings(*app_);
  }
  ~ShortcutsPage() override {
    if (SettingsView* v = view()) v->close();
    run_for(0);
    close_shot_toast(*app_);
    i18n::manager::init(std::nullopt);
    run_for(0);
  }

  SettingsView* view() { return qobject_cast<SettingsView*>(app_->settings_window.data()); }
  template <class W = QWidget>
  W* find(const QString& name, QWidget* in = nullptr) {
    // The shown page's own widgets first (every page made so far has its chips), then the window's.
    QWidget* root = in ? in : view()->page_widget(view()->page());
    W* w = root->findChild<W*>(name);
    if (!w && !in) w = view()->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  SettingsView* open_on(SettingsPage page) {
    open_settings_page(*app_, page);
    run_for(0);
    view()->set_recorder_clock([this] { return now_; });
    return view();
  }
  void click(const QString& name) {
    if (auto* b = find<QAbstractButton>(name)) b->click();
  }
  // A key pressed in the window, where the focus is.
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view();
    QTest::keyPress(target, key, mods);
    QTest::keyRelease(target, key, mods);
  }
  QString chip_text(const QString& name) {
    auto* chip = find<QAbstractButton>(name);
    return chip ? chip->text() : QString();
  }

  vexil_ui::testing::ScopedAppState app_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(ShortcutsPage, GroupsRowsHintsAndChips) {
  open_on(SettingsPage::Shortcuts);
  QWidget* page = view()->page_widget(SettingsPage::Shortcuts);
  ASSERT_NE(page, nullptr);
  const int rows[3] = {8, 8, 12};
  for (int g = 0; g < 3; ++g) {
    QWidget* card = find(QStringLiteral("shortcut-card-%1").arg(g), page);
    ASSERT_NE(card, nullptr);
    // A key chip and its clear control per row.
    int chips = 0, clears = 0;
    for (QAbstractButton* b : card->findChildren<QAbstractButton*>()) {
      chips += b->objectName().startsWith("key-");
      clears += b->objectName().startsWith("clear-");
    }
    EXPECT_EQ(chips, rows[g]) << g;
    EXPECT_EQ(clears, rows[g]) << g;
    int dividers = 0;
    for (QWidget* w : card->findChildren<QWidget*>())
      dividers += dynamic_cast<Divider*>(w) != nullptr;
    EXPECT_EQ(dividers, rows[g] - 1) << g;
  }
  QWidget* shots = find(QStringLiteral("shortcut-card-1"), page);
  // The default Capture Area chip; no row for the translate hotkey.
  EXPECT_EQ(chip_text("key-shift-cmd-4"), "Super+Shift+4");
  EXPECT_EQ(page->findChildren<QAbstractButton*>(QStringLiteral("key-")).size(), 0);

  // Record group shown first; the shown tab only.
  EXPECT_TRUE(find(QStringLiteral("shortcut-card-0"), page)->isVisibleTo(page));
  EXPECT_FALSE(shots->isVisibleTo(page));
  click("shortcut-group-1");
  EXPECT_TRUE(shots->isVisibleTo(page));

  // An empty binding reads "Off"; recording reads "Press shortcut…" with the slot's hint.
  app_->settings.shortcuts.screenshot.dwell_pin.clear();
  app_->notify();
  EXPECT_EQ(chip_text("key-"), "Off");
  const auto hint_shown = [&](const char* key) {
    const QString wanted = i18n::manager::t(key);
    for (auto* label : page->findChildren<Label*>())
      if (label->isVisibleTo(page) && label->shown() == wanted) return true;
    return false;
  };
  click("key-shift-cmd-4");
  EXPECT_EQ(chip_text("key-shift-cmd-4"), i18n::manager::t("settings-press-shortcut"));
  EXPECT_TRUE(hint_shown("settings-press-shot-shortcut"));
  EXPECT_FALSE(hint_shown("settings-press-key"));
  EXPECT_FALSE(bindings_installed());
  click("key-shift-c");  // dwell copy: an in-app key
  EXPECT_EQ(view()->recorder().slot(), 27);
  EXPECT_TRUE(hint_shown("settings-press-key"));
  EXPECT_EQ(chip_text("key-shift-cmd-4"), "Super+Shift+4");
  press(Qt::Key_Escape);
  EXPECT_FALSE(view()->recorder().recording());
  EXPECT_TRUE(bindings_installed());
}

TEST_F(ShortcutsPage, KeysRecordAndApplyAtOnce) {
  open_on(SettingsPage::Shortcuts);
  click("shortcut-group-2");
  click("key-cmd-z");                     // Undo
  press(Qt::Key_Shift);                   // alone: nothing
  press(Qt::Key_Q, Qt::ControlModifier);  // quit: never
  EXPECT_TRUE(view()->recorder().recording());
  press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_FALSE(view()->recorder().recording());
  EXPECT_EQ(app_->settings.shortcuts.editing.undo, "cmd-y");
  EXPECT_EQ(chip_text("key-cmd-y"), "Ctrl+Y");
  EXPECT_TRUE(bindings_installed());
  bool bound = false;
  for (const auto& b : menu::current_key_map())
    bound |= b.keys == QKeySequence(QStringLiteral("Ctrl+Y"));
  EXPECT_TRUE(bound);

  // A lone Super tapped twice is no binding for an in-app slot; Super+Shift+4 (Meta in Qt) is
  // the global Capture Area's chord.
  click("key-cmd-y");
  press(Qt::Key_4, Qt::MetaModifier | Qt::ShiftModifier);
  ASSERT_TRUE(view()->recorder().conflict());
  EXPECT_EQ(view()->recorder().conflict()->owner, 20);
  EXPECT_EQ(chip_text("key-cmd-y"), i18n::manager::t("settings-press-shortcut"));
  QWidget* scrim = find(QStringLiteral("shortcut-conflict-scrim"));
  EXPECT_TRUE(scrim->isVisible());
  EXPECT_EQ(scrim->geometry(), view()->rect());
  auto* body = find<Label>(QStringLiteral("shortcut-conflict-body"));
  EXPECT_EQ(body->shown(),
            "Super+Shift+4 is already used by Capture Area. Use it for Undo instead? The other "
            "action will have no shortcut.");
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("shortcut-keep-owner"))->text(),
            "Keep for Capture Area");
  // Both answers are read whole, in either language.
  for (const char* locale : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(locale));
    view()->resync();
    QCoreApplication::sendPostedEvents();
    find(QStringLiteral("shortcut-conflict-card"))->layout()->activate();
    for (const char* id : {"shortcut-keep-owner", "shortcut-use-here"}) {
      auto* answer = find<QAbstractButton>(QString::fromLatin1(id));
      EXPECT_LE(answer->fontMetrics().horizontalAdvance(answer->text()) + 16, answer->width())
          << locale << " " << answer->text().toStdString();
    }
  }
  i18n::manager::init(std::string("en-US"));
  view()->resync();
  press(Qt::Key_5, Qt::ControlModifier);  // ignored while asked
  press(Qt::Key_Escape);
  EXPECT_FALSE(scrim->isVisible());
  EXPECT_EQ(app_->settings.shortcuts.editing.undo, "cmd-y");
  EXPECT_EQ(app_->settings.shortcuts.screenshot.area, "shift-cmd-4");
  EXPECT_TRUE(bindings_installed());
}

TEST_F(ShortcutsPage, ConflictAnswersAndDoubleTaps) {
  open_on(SettingsPage::Screenshot);  // the screenshot page's chips record too
  click("key-shift-cmd-4");
  press(Qt::Key_3, Qt::MetaModifier | Qt::ShiftModifier);
  ASSERT_TRUE(view()->recorder().conflict());
  // A press on the card is not a press on the scrim.
  QTest::mouseClick(find(QStringLiteral("shortcut-conflict-card")), Qt::LeftButton);
  ASSERT_TRUE(view()->recorder().conflict());
  click("shortcut-use-here");
  EXPECT_EQ(app_->settings.shortcuts.screenshot.fullscreen, "");
  EXPECT_EQ(app_->settings.shortcuts.screenshot.area, "cmd-shift-3");
  EXPECT_TRUE(bindings_installed());

  // Scrim: keep.
  click("key-shift-cmd-5");
  press(Qt::Key_3, Qt::MetaModifier | Qt::ShiftModifier);
  ASSERT_TRUE(view()->recorder().conflict());
  QWidget* scrim = find(QStringLiteral("shortcut-conflict-scrim"));
  QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(view()->recorder().recording());
  EXPECT_EQ(app_->settings.shortcuts.screenshot.window, "shift-cmd-5");

  // Double taps from the window's keys on the recorder's clock.
  click("key-shift-cmd-5");
  press(Qt::Key_Shift);
  now_ += std::chrono::milliseconds(600);
  press(Qt::Key_Shift);
  EXPECT_TRUE(view()->recorder().recording());
  now_ += std::chrono::milliseconds(400);
  press(Qt::Key_Shift);
  EXPECT_EQ(app_->settings.shortcuts.screenshot.window, "double-shift");
  EXPECT_EQ(chip_text("key-double-shift"), "Shift×2");

  // A double tap the hotkey listener reported for this recording.
  click("key-shift-cmd-6");
  app_->captured_shortcut = "double-alt";
  app_->notify();
  EXPECT_EQ(app_->settings.shortcuts.screenshot.previous, "double-alt");
  EXPECT_FALSE(app_->captured_shortcut);
  EXPECT_FALSE(view()->recorder().recording());
  // With no recording a report stays where it is.
  app_->captured_shortcut = "double-cmd";
  app_->notify();
  EXPECT_EQ(app_->captured_shortcut, std::optional<std::string>("double-cmd"));
}

TEST_F(ShortcutsPage, TabsResetAndClosingMidRecording) {
  open_on(SettingsPage::Shortcuts);
  app_->settings.shortcuts.screenshot.translate = "cmd-t";
  app_->settings.shortcuts.editing.undo = "cmd-u";
  click("shortcut-group-1");
  click("key-shift-cmd-4");
  click("shortcut-group-0");  // another group: slot 20 still records
  EXPECT_EQ(view()->recorder().slot(), 20);
  click("reset-keys");
  EXPECT_EQ(app_->settings.shortcuts, ShortcutSettings{});
  EXPECT_EQ(app_->settings.shortcuts.screenshot.translate, "");
  EXPECT_EQ(view()->recorder().slot(), 20);
  press(Qt::Key_7, Qt::MetaModifier | Qt::ShiftModifier);
  EXPECT_EQ(app_->settings.shortcuts.screenshot.area, "cmd-shift-7");

  click("shortcut-group-2");
  click("key-cmd-z");
  EXPECT_FALSE(bindings_installed());
  view()->close();
  run_for(0);
  EXPECT_TRUE(bindings_installed());
  EXPECT_EQ(app_->settings.shortcuts.editing.undo, "cmd-z");
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings
