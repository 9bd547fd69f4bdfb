// The dwell menu on a picker panel (offscreen): chips and rows pressed by their ids, the menu's
// letters ahead of the bar's, and the pending rectangle's fixed, editor and confirm requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>
#include <QToolTip>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {
namespace dwell_view_test {

using namespace screenshots::area_picker::dwell_menu;

constexpr int kW = 800, kH = 600;

Still grey_still() {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4, uint8_t(90));
  return Still{pixels, kW, kH, 1};
}

void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                Qt::MouseButtons held) {
  QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

class DwellView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    app_->settings.screenshot.auto_save_to_file = false;
    app_->settings.screenshot.timed_delay_secs = 3;
  }
  void TearDown() override { delete view_.data(); }

  // A panel with a settled 300 × 200 selection at (100, 100) and the menu open at (400, 300).
  void open_menu() {
    delete view_.data();  // an earlier panel goes with its pending handover
    PickerState state;
    state.still = grey_still();
    view_ = new ShotAreaPickerView(&*app_, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
    view_->on_handover = [this](Handover h) { handover_ = std::move(h); };
    view_->show();
    PickerState& s = view_->picker_state();
    s.anchor = PointF{100, 100};
    s.cursor = PointF{400, 300};
    s.settled = true;
    s.annotation_on = true;
    s.dwell_menu_at = PointF{400, 300};
    move_to({400, 300});
  }
  void move_to(QPointF at) {
    send_mouse(*view_, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  }
  void click(QPointF at) {
    send_mouse(*view_, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(*view_, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // Clicks the middle of the menu item `id`.
  void click_item(std::string_view id) {
    for (const MenuItem& item : view_->dwell_menu_items())
      if (item.id == id)
        return click(
            QPointF(item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2));
    ADD_FAILURE() << "no item " << id;
  }
  void key(int code, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QApplication::sendEvent(view_.data(), &press);
  }

  testing::ScopedAppState app_;
  testing::ScopedCaptureFlow flow_;
  QPointer<ShotAreaPickerView> view_;
  std::optional<Handover> handover_;
};

// Resting on the annotate chip or the fixed size's pencil shows its tip from the catalogue; off
// them the tip goes.
TEST_F(DwellView, ThePencilChipsShowTheirTipsOnHover) {
  open_menu();
  const std::pair<const char*, const char*> cases[] = {
      {"dwell-annotate", "shot-dwell-annotate-tip"},
      {"dwell-fixed-edit", "shot-fixed-edit-tip"},
  };
  for (const auto& [id, message] : cases) {
    const MenuItem* item = nullptr;
    for (const MenuItem& it : view_->dwell_menu_items())
      if (it.id == id) item = &it;
    ASSERT_NE(item, nullptr) << id;
    move_to(QPointF(item->rect.x + item->rect.width / 2, item->rect.y + item->rect.height / 2));
    ASSERT_TRUE(vexil_ui::testing::wait_for([] { return QToolTip::isVisible(); })) << id;
    EXPECT_EQ(QToolTip::text(), i18n::manager::t(message)) << id;
  }
  move_to({4, 4});
  EXPECT_TRUE(vexil_ui::testing::wait_for([] { return !QToolTip::isVisible(); }));
}

TEST_F(DwellView, DelayChipOpensThePageAndItsRowTimesTheShot) {
  open_menu();
  click_item("dwell-delay-secs");
  EXPECT_EQ(view_->picker().dwell_page, kPageDelay);
  EXPECT_TRUE(view_->isVisible());
  vexil_ui::testing::settle();
  EXPECT_TRUE(flow_.calls().empty());
  click_item("dwell-delay-5");
  EXPECT_EQ(app_->settings.screenshot.timed_delay_secs, 5u);
  EXPECT_EQ(view_->picker().dwell_page, kPageMain);
  click_item("dwell-delay");
  EXPECT_FALSE(view_->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_EQ(flow_.calls().front(), "start_timed_shot_target 5 area 100 100 300 200 4");
  EXPECT_EQ(app_->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{100, 100, 300, 200}));
}

// Collects the regions the panel repaints.
class PaintRegions : public QObject {
 public:
  QRegion taken() { return std::exchange(region_, QRegion()); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

 private:
  QRegion region_;
};

TEST_F(DwellView, HoverRepaintsLeaveThePanelAsAFullPaintWould) {
  for (const auto theme :
       {vexil_app::settings::ThemeMode::Dark, vexil_app::settings::ThemeMode::Light}) {
    app_->settings.general.theme = theme;
    open_menu();
    QApplication::processEvents();
    // What the screen shows: painted whole once, then only where the panel asked to repaint.
    QImage screen(kW, kH, QImage::Format_ARGB32_Premultiplied);
    view_->render(&screen);
    PaintRegions regions;
    view_->installEventFilter(&regions);
    auto centre_of = [&](std::string_view id) -> std::optional<QPointF> {
      for (const MenuItem& item : view_->dwell_menu_items())
        if (item.id == id)
          return QPointF(item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2);
      return std::nullopt;
    };
    bool flyout_seen = false;
    // Down the rows, onto the OCR row (the flyout opens), into the flyout, back up to the first
    // row (it closes), onto a pill, then off the menu (it closes).
    for (const char* id : {"dwell-now", "dwell-delay", "dwell-fixed", "dwell-ocr", "dwell-ocr-text",
                           "dwell-now", "dwell-delay-secs", "dwell-translate", ""}) {
      const auto at = *id != '\0' ? centre_of(id) : std::optional(QPointF(10, 590));
      ASSERT_TRUE(at) << id;
      move_to(*at);
      QApplication::processEvents();
      flyout_seen = flyout_seen || view_->picker().dwell_flyout;
      const QRegion dirty = regions.taken();
      if (!dirty.isEmpty()) view_->render(&screen, dirty.boundingRect().topLeft(), dirty);
      QImage whole(kW, kH, QImage::Format_ARGB32_Premultiplied);
      view_->render(&whole);
      EXPECT_TRUE(screen == whole) << "stale pixels after the move to " << id;
      regions.taken();  // the renders' own paints
    }
    EXPECT_TRUE(flyout_seen);
    view_->removeEventFilter(&regions);
    delete view_.data();
  }
}

TEST_F(DwellView, FixedChipParts) {
  app_->settings.screenshot.fixed_size_presets = {{"p", "Portrait", 90, 160, {}, {}, {}, false}};
  app_->settings.screenshot.default_fixed_size_preset_id = "p";
  open_menu();
  const auto text_of = [&](std::string_view id) {
    for (const MenuItem& item : view_->dwell_menu_items())
      if (item.id == id) return item.text;
    return std::string("-");
  };
  EXPECT_EQ(text_of("dwell-fixed-preset"), "Port\u2026");
  click_item("dwell-fixed-preset");
  EXPECT_EQ(view_->picker().dwell_page, kPageFixed);
  EXPECT_EQ(text_of("dwell-fixed-0"), "Port\u2026");
  click_item("dwell-fixed-back");
  click_item("dwell-fixed-edit");
  ASSERT_TRUE(view_->picker().fixed);
  EXPECT_FALSE(view_->picker().dwell_menu_at);
  EXPECT_EQ(view_->picker().fixed->width, 300u);
}

// Near the bottom the menu stands above its anchor: the fixed-size chip's page opens under the
// pointer, so moving on to "Manage presets…" and clicking it opens the manager.
TEST_F(DwellView, FixedChipNearTheBottomOpensItsPageUnderThePointer) {
  app_->settings.screenshot.fixed_size_presets = {{"p", "Portrait", 90, 160, {}, {}, {}, false}};
  open_menu();
  app_->shot_area_pickers = {view_.data()};
  view_->picker_state().dwell_menu_at = PointF{400, 560};
  move_to({400, 560});
  const auto centre_of = [&](std::string_view id) -> std::optional<QPointF> {
    for (const MenuItem& item : view_->dwell_menu_items())
      if (item.id == id)
        return QPointF(item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2);
    return std::nullopt;
  };
  const auto chip = centre_of("dwell-fixed-preset");
  ASSERT_TRUE(chip);
  ASSERT_LT(chip->y(), 560 - 28);  // the menu went above its anchor
  move_to(*chip);
  click(*chip);
  ASSERT_EQ(view_->picker().dwell_page, kPageFixed);
  move_to(*chip + QPointF(1, 1));
  const auto manage = centre_of("dwell-fixed-manage");
  ASSERT_TRUE(manage);
  for (int step = 1; step <= 8; ++step) move_to(*chip + (*manage - *chip) * step / 8.0);
  ASSERT_TRUE(view_->picker().dwell_menu_at);
  click(*manage);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return !app_->fixed_size_manager_window.isNull(); }));
  app_->fixed_size_manager_window->close();
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->picker().preset_manager; }));
  app_->shot_area_pickers.clear();
}

TEST_F(DwellView, AnnotateChipHandsOverForAnnotation) {
  open_menu();
  click_item("dwell-annotate");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(app_->shot_intent, state::ShotIntent::Annotate);
  EXPECT_EQ(handover_->area, (Area{100, 100, 300, 200}));
}

TEST_F(DwellView, ScrollAxisChipKeepsTheMenuOpen) {
  open_menu();
  click_item("dwell-scroll-axis");
  EXPECT_TRUE(app_->settings.screenshot.scroll_horizontal);
  EXPECT_TRUE(view_->picker().dwell_menu_at);
  click_item("dwell-scroll-axis");
  EXPECT_FALSE(app_->settings.screenshot.scroll_horizontal);
}

TEST_F(DwellView, MenuLettersBeforeTheBarAndNotWithCtrl) {
  open_menu();
  key(Qt::Key_T, "t", Qt::ControlModifier);
  EXPECT_TRUE(view_->picker().dwell_menu_at);
  EXPECT_FALSE(handover_);
  key(Qt::Key_S, "S", Qt::ShiftModifier);  // the bar would save
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(handover_->mode, state::ShotPickerMode::Scrolling);
}

TEST_F(DwellView, AShortcutOnANamedKeyReachesTheMenu) {
  app_->settings.shortcuts.screenshot.dwell_ocr_copy = "cmd-return";
  open_menu();
  key(Qt::Key_Return, "\r");  // without Ctrl Return takes the area: it is not the shortcut
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_NE(handover_->mode, state::ShotPickerMode::CopyText);
  handover_.reset();
  open_menu();
  key(Qt::Key_Return, "\r", Qt::ControlModifier);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(handover_->mode, state::ShotPickerMode::CopyText);
}

TEST_F(DwellView, WatchLettersOnlyOnTheMainPage) {
  open_menu();
  view_->picker_state().dwell_page = kPageDelay;
  EXPECT_FALSE(view_->take_dwell_from_watch(kCaptureDefault));
  view_->picker_state().dwell_page = kPageMain;
  EXPECT_FALSE(view_->take_dwell_from_watch(kTranslateConfigured));  // L is the panel's own
  EXPECT_TRUE(view_->take_dwell_from_watch(kScanQr));
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); }));
  EXPECT_EQ(handover_->mode, state::ShotPickerMode::Qr);
}

TEST_F(DwellView, PressesOnThePanelAreSwallowedOutsideCloseTheMenu) {
  open_menu();
  // The panel's padding (the panel sits clear of the drawing bar under the selection).
  const MenuItem& panel = view_->dwell_menu_items().front();
  ASSERT_EQ(panel.id, "shot-dwell-menu");
  EXPECT_TRUE(panel.rect.y >= 352 + 8 || panel.rect.y + panel.rect.height <= 308 - 8);
  click({panel.rect.x + 2, panel.rect.y + 2});
  EXPECT_TRUE(view_->picker().dwell_menu_at);
  EXPECT_FALSE(handover_);
}

TEST_F(DwellView, PendingRectangleFlags) {
  struct Case {
    state::PendingRect rect;
    bool request;
    bool fixed_box;
    bool editor;
    bool scroller;
  };
  const Case cases[] = {
      {{100, 50, 400, 300, true, false}, false, true, false, false},
      {{100, 50, 400, 300, false, false}, true, false, true, false},
      {{900, 50, 400, 300, false, false}, true, false, false, false},  // centre off this display
      {{100, 50, 400, 300, false, true}, false, false, false, true},
  };
  for (const Case& c : cases) {
    flow_.calls().clear();
    app_->fixed_editor_request = c.request;
    PickerState state;
    state.still = grey_still();
    state.pending_rect = c.rect;
    view_ = new ShotAreaPickerView(&*app_, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
    view_->grab();
    const PickerState& s = view_->picker();
    EXPECT_EQ(s.preset_selection, c.fixed_box) << c.rect.x;
    EXPECT_EQ(s.fixed.has_value(), c.editor) << c.rect.x;
    EXPECT_EQ(app_->fixed_editor_request, c.request && !c.editor) << c.rect.x;
    if (c.scroller) {
      EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return !flow_.calls().empty(); }));
    }
    vexil_ui::testing::settle();
    if (c.scroller) {
      EXPECT_EQ(s.mode, state::ShotPickerMode::Scrolling);
      EXPECT_EQ(flow_.calls(),
                std::vector<std::string>{"open_shot_scroller_ex area 100 50 400 300 0 0"});
    } else {
      EXPECT_TRUE(flow_.calls().empty());
    }
    delete view_.data();
  }
}

// Every capture row of the menu, pressed as the user does, hands the area over in its mode; the
// pages' chips open their pages and the pages' rows set their values.
TEST_F(DwellView, EveryRowReachesItsAction) {
  using state::ShotPickerMode;
  struct Case {
    std::vector<std::string_view> path;  // items pressed in turn
    ShotPickerMode handed;
  };
  const Case cases[] = {
      {{"dwell-now"}, ShotPickerMode::Area},
      {{"dwell-scroll"}, ShotPickerMode::Scrolling},
      {{"dwell-ocr"}, ShotPickerMode::Ocr},
      {{"dwell-qr"}, ShotPickerMode::Qr},
      {{"dwell-translate"}, ShotPickerMode::Translate},
      {{"dwell-translate-lang", "ja"}, ShotPickerMode::Translate},
  };
  for (const Case& c : cases) {
    const std::string what(c.path.back());
    handover_.reset();
    open_menu();
    for (std::string_view id : c.path) click_item(id);
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); })) << what;
    EXPECT_EQ(handover_->mode, c.handed) << what;
    EXPECT_EQ(handover_->area, (Area{100, 100, 300, 200})) << what;
  }
  EXPECT_EQ(app_->pending_translate_lang, vexil_app::settings::TranslateLang::Ja);

  // The OCR row's flyout opens under the pointer; its row, and the letters of the kinds it does
  // not show, recognise the text.
  for (const int letter : {0, int(Qt::Key_R), int(Qt::Key_B), int(Qt::Key_M), int(Qt::Key_H)}) {
    handover_.reset();
    open_menu();
    // The point first: the move lays the menu out again, which replaces its items.
    std::optional<QPointF> ocr_row;
    for (const MenuItem& item : view_->dwell_menu_items())
      if (item.id == "dwell-ocr")
        ocr_row = QPointF(item.rect.x + 20, item.rect.y + item.rect.height / 2);
    ASSERT_TRUE(ocr_row) << letter;
    move_to(*ocr_row);
    ASSERT_TRUE(view_->picker().dwell_flyout) << letter;
    if (letter == 0)
      click_item("dwell-ocr-text");
    else
      key(letter, QString(QChar(letter)).toLower());
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return handover_.has_value(); })) << letter;
    EXPECT_EQ(handover_->mode, ShotPickerMode::Ocr) << letter;
  }

  app_->settings.screenshot.default_fixed_size_preset_id = "fs-1";
  handover_.reset();
  open_menu();
  click_item("dwell-translate-lang");
  EXPECT_EQ(view_->picker().dwell_page, kPageTranslate);
  click_item("dwell-tr-back");
  EXPECT_EQ(view_->picker().dwell_page, kPageMain);
  click_item("dwell-fixed-preset");
  EXPECT_EQ(view_->picker().dwell_page, kPageFixed);
  click_item("dwell-fixed-none");
  EXPECT_FALSE(app_->settings.screenshot.default_fixed_size_preset_id);
  EXPECT_EQ(view_->picker().dwell_page, kPageMain);
  click_item("dwell-fixed-edit");
  EXPECT_TRUE(view_->picker().fixed);
  EXPECT_FALSE(view_->picker().dwell_menu_at);
  vexil_ui::testing::settle();
  EXPECT_FALSE(handover_);
}

}  // namespace dwell_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {
namespace dwell_view_test {

class FixedCardView : public DwellView {
 protected:
  void click_card(std::string_view id) {
    for (const auto& item : view_->fixed_card_items())
      if (item.id == id)
        return click(
            QPointF(item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2));
    ADD_FAILURE() << "no card item " << id;
  }
};

TEST_F(FixedCardView, TypeApplyAndTheWayBackToTheMenu) {
  open_menu();
  click_item("dwell-fixed-edit");
  ASSERT_TRUE(view_->picker().fixed);
  // The backdrop takes a press and nothing changes.
  click({5, 5});
  ASSERT_TRUE(view_->picker().fixed);
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{100, 100, 300, 200}));
  // Escape leaves the field, then closes the card; the menu returns at its anchor.
  click_card("fixed-num-w");
  EXPECT_EQ(view_->picker().fixed->active, fixed_size::kWidth);
  key(Qt::Key_Escape, "");
  ASSERT_TRUE(view_->picker().fixed);
  EXPECT_FALSE(view_->picker().fixed->active);
  key(Qt::Key_Escape, "");
  EXPECT_FALSE(view_->picker().fixed);
  ASSERT_TRUE(view_->picker().dwell_menu_at);
  EXPECT_EQ(view_->picker().dwell_menu_at->x, 400);
  // Again: type 640 and apply; a 640-wide box centred on the selection waits for its check.
  click_item("dwell-fixed-edit");
  click_card("fixed-num-w");
  for (int i = 0; i < 3; ++i) key(Qt::Key_Backspace, "");
  key(Qt::Key_6, "6");
  key(Qt::Key_4, "4");
  key(Qt::Key_0, "0");
  click_card("fixed-apply");
  EXPECT_FALSE(view_->picker().fixed);
  EXPECT_TRUE(view_->picker().preset_selection);
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{-70, 100, 640, 200}));
  EXPECT_TRUE(view_->fixed_card_items().empty());
}

// The fields act as text fields: a click puts the caret under the pointer, a drag selects, a
// double click selects the number, and typing replaces the selection at the caret.
TEST_F(FixedCardView, ClicksAndDragsInAFieldPlaceTheCaretAndSelect) {
  open_menu();
  click_item("dwell-fixed-edit");
  QRectF field;
  for (const auto& item : view_->fixed_card_items())
    if (item.id == "fixed-num-w") field = QRectF(item.rect.x, item.rect.y, item.rect.width, 28);
  ASSERT_FALSE(field.isEmpty());
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  const qreal digit = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('0'));
  const auto after = [&](int chars) {
    return QPointF(field.x() + 8 + chars * digit + 1, field.y() + field.height() / 2);
  };
  const auto& e = [&]() -> const fixed_size::FixedSizeEditor& { return *view_->picker().fixed; };
  click(after(1));  // "3|00"
  ASSERT_EQ(e().active, fixed_size::kWidth);
  EXPECT_EQ(e().text, "300");
  EXPECT_EQ(e().caret, 1u);
  key(Qt::Key_5, "5");
  EXPECT_EQ(e().text, "3500");
  // A second click in the field being typed only moves the caret.
  click(after(0));
  EXPECT_EQ(e().text, "3500");
  EXPECT_EQ(e().caret, 0u);
  // The card's field item carries the caret, so that the move repaints the field.
  for (const auto& item : view_->fixed_card_items()) {
    if (item.id == "fixed-num-w") {
      EXPECT_EQ(item.caret, 0u);
    }
  }
  // A drag from after the first digit to after the third selects "50"; a digit replaces it.
  send_mouse(*view_, QEvent::MouseButtonPress, after(1), Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseMove, after(3), Qt::NoButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, after(3), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(e().anchor, 1u);
  EXPECT_EQ(e().caret, 3u);
  key(Qt::Key_2, "2");
  EXPECT_EQ(e().text, "320");
  // Shift+Left selects back a digit; Delete removes it.
  key(Qt::Key_Left, "", Qt::ShiftModifier);
  key(Qt::Key_Delete, "");
  EXPECT_EQ(e().text, "30");
  // A double click selects the whole number: typing replaces it, and Apply takes it.
  send_mouse(*view_, QEvent::MouseButtonPress, after(1), Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, after(1), Qt::LeftButton, Qt::NoButton);
  send_mouse(*view_, QEvent::MouseButtonDblClick, after(1), Qt::LeftButton, Qt::LeftButton);
  send_mouse(*view_, QEvent::MouseButtonRelease, after(1), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(e().anchor, 0u);
  EXPECT_EQ(e().caret, 2u);
  view_->grab();  // paints the selection in the field
  key(Qt::Key_4, "4");
  key(Qt::Key_2, "2");
  key(Qt::Key_0, "0");
  EXPECT_EQ(e().text, "420");
  click_card("fixed-apply");
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{40, 100, 420, 200}));
}

TEST_F(FixedCardView, DelayedApplyTimesTheShot) {
  open_menu();
  click_item("dwell-fixed-edit");
  click_card("fixed-delay-cb");
  click_card("fixed-step-delay1");
  click_card("fixed-step-delay1");
  click_card("fixed-step-delay1");  // 1.5 s rounds to 2
  click_card("fixed-apply");
  EXPECT_FALSE(view_->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow_.calls().empty(); }));
  EXPECT_EQ(flow_.calls().front(), "start_timed_shot_target 2 area 100 100 300 200 4");
}

TEST_F(FixedCardView, PickingAPresetMovesTheSelectionAndMakesItTheDefault) {
  app_->settings.screenshot.fixed_size_presets = {{"p", "Shelf", 100, 50, {}, {}, {}, true}};
  open_menu();
  click_item("dwell-fixed-edit");
  click_card("fixed-preset-btn");
  click_card("fixed-pre-0");
  ASSERT_TRUE(view_->picker().fixed);
  EXPECT_FALSE(view_->picker().fixed->presets_open);
  EXPECT_TRUE(view_->picker().fixed->lock_aspect);
  EXPECT_EQ(app_->settings.screenshot.default_fixed_size_preset_id, "p");
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{200, 175, 100, 50}));
}

}  // namespace dwell_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {
namespace dwell_view_test {

// The card's boxes, steppers and both ways out, pressed where they are drawn.
TEST_F(FixedCardView, BoxesStepsCancelAndClose) {
  open_menu();
  click_item("dwell-fixed-edit");
  ASSERT_TRUE(view_->picker().fixed);
  const auto& e = *view_->picker().fixed;
  const bool position = e.use_position, delay = e.use_delay;
  click_card("fixed-pos-cb");
  EXPECT_NE(e.use_position, position);
  click_card("fixed-delay-cb");
  EXPECT_NE(e.use_delay, delay);
  if (e.use_size) click_card("fixed-size-cb");
  ASSERT_FALSE(e.use_size);
  const bool locked = e.lock_aspect;
  click_card("fixed-aspect");  // inert while the size is not imposed
  EXPECT_EQ(e.lock_aspect, locked);
  click_card("fixed-size-cb");
  ASSERT_TRUE(e.use_size);
  click_card("fixed-aspect");
  EXPECT_NE(e.lock_aspect, locked);
  if (e.lock_aspect) click_card("fixed-aspect");
  const uint32_t width = e.width, height = e.height;
  click_card("fixed-step-w1");
  EXPECT_EQ(e.width, width + 1);
  click_card("fixed-step-h-1");
  EXPECT_EQ(e.height, height - 1);
  click_card("fixed-cancel");
  EXPECT_FALSE(view_->picker().fixed);
  EXPECT_TRUE(view_->picker().dwell_menu_at);  // back to the menu it came from
  click_item("dwell-fixed-edit");
  ASSERT_TRUE(view_->picker().fixed);
  click_card("fixed-ed-close");
  EXPECT_FALSE(view_->picker().fixed);
  EXPECT_EQ(selection_on_screen(view_->picker(), kW, kH), (Area{100, 100, 300, 200}));
}

TEST_F(FixedCardView, SaveAsPresetOpensTheNamingWindow) {
  open_menu();
  click_item("dwell-fixed-edit");
  click_card("fixed-preset-btn");
  click_card("fixed-pre-save");
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !app_->fixed_size_name_window.isNull(); }));
  EXPECT_FALSE(view_->picker().fixed->presets_open);
  delete app_->fixed_size_name_window.data();
}

// "Manage presets…" opens the manager window from the menu and from the card; the picker takes
// the mouse again once the window is closed.
TEST_F(FixedCardView, ManagePresetsOpensTheManagerFromTheMenuAndTheCard) {
  for (const bool from_card : {false, true}) {
    SCOPED_TRACE(from_card ? "card" : "menu");
    open_menu();
    app_->shot_area_pickers = {view_.data()};
    if (from_card) {
      click_item("dwell-fixed-edit");
      click_card("fixed-preset-btn");
      click_card("fixed-pre-manage");
    } else {
      click_item("dwell-fixed-preset");  // the fixed-size page lists the presets and "Manage…"
      click_item("dwell-fixed-manage");
    }
    ASSERT_TRUE(
        vexil_ui::testing::wait_for([&] { return !app_->fixed_size_manager_window.isNull(); }));
    EXPECT_TRUE(app_->fixed_size_manager_window->isVisible());
    EXPECT_TRUE(view_->picker().preset_manager);
    app_->fixed_size_manager_window->close();  // deleted on close
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view_->picker().preset_manager; }));
    EXPECT_TRUE(view_->isVisible());
    app_->shot_area_pickers.clear();
    delete view_.data();
  }
}

}  // namespace dwell_view_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu
