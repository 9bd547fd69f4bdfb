// The layer list's rows offscreen, on a package of three captures and two overlays named "   "
// and " word ": their order and texts, the eye and the lock, and the right press that opens the
// layer menu on its row.
#include "vexil_ui/windows/screenshots/editor/props/layer_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows::screenshots::editor::props {
namespace {

Pixels pixels(uint32_t w, uint32_t h, uint8_t value) {
  return std::make_shared<const std::vector<uint8_t>>(std::size_t(w) * h * 4, value);
}

class LayerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    // A menu another test left open would take the presses below.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Shot shot;
    shot.width = 300;
    shot.height = 200;
    shot.pixels = pixels(300, 200, 0x80);
    state_ = new_state(shot, {"#EF4444"}, OpeningLook{}, false);
    state_.captures.clear();
    for (uint32_t i = 0; i < 3; ++i) {
      Capture c;
      c.image = pixels(120, 80, uint8_t(0x40 * (i + 1)));
      c.width = 120;
      c.height = 80;
      c.id = i + 1;
      state_.captures.push_back(c);
    }
    for (const char* name : {"   ", " word "}) {
      ImageOverlay o;
      o.name = name;
      o.image = pixels(60, 60, 0xC0);
      o.width = o.height = 60;
      o.opacity = 0.424f;
      state_.overlays.push_back(o);
    }
    LayerList::Commands commands;
    commands.changed = [this](bool compose) {
      composes_ += compose;
      list_->sync();
    };
    commands.remove = [this](const LayerEntry& entry) {
      removed_.push_back(entry);
      list_->sync();
    };
    window_ = new QWidget;
    window_->resize(700, 500);
    list_ = new LayerList(state_, theme::light_palette(), std::move(commands), window_);
    list_->setGeometry(0, 0, 188, 500);
    list_->sync();
    window_->show();
    (void)QTest::qWaitForWindowExposed(window_);
    QCoreApplication::processEvents();
  }
  void TearDown() override { delete window_; }

  QWidget* child(const QString& id) { return window_->findChild<QWidget*>(id); }
  void click(const QString& id, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* w = child(id);
    ASSERT_NE(w, nullptr) << id.toStdString();
    if (button == Qt::LeftButton) {
      QTest::mouseClick(w, button, {}, QPoint(w->width() / 2, w->height() / 2));
    } else {
      QTest::mousePress(w, button, {}, QPoint(w->width() / 2, w->height() / 2));
      QTest::mouseRelease(w, button, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    QCoreApplication::processEvents();
  }
  QStringList texts(const QString& row) {
    QStringList out;
    for (QLabel* label : child(row)->findChildren<QLabel*>())
      if (!label->text().isEmpty()) out << label->text();
    return out;
  }

  AnnotateState state_;
  QWidget* window_ = nullptr;
  LayerList* list_ = nullptr;
  int composes_ = 0;
  std::vector<LayerEntry> removed_;
};

TEST_F(LayerListTest, RowsStackOverlaysOverCapturesWithTheirTexts) {
  const QStringList ids = {"shot-layer-ov-1", "shot-layer-ov-0", "shot-layer-cap-2",
                           "shot-layer-cap-1", "shot-layer-cap-0"};
  int y = -1;
  for (const QString& id : ids) {
    QWidget* row = child(id);
    ASSERT_NE(row, nullptr) << id.toStdString();
    EXPECT_GT(row->y(), y) << id.toStdString();
    y = row->y();
    // Each row shows its 40 × 28 thumbnail.
    bool thumb = false;
    for (QLabel* label : row->findChildren<QLabel*>())
      thumb |= !label->pixmap().isNull() && label->pixmap().width() <= 40 &&
               label->pixmap().height() <= 28;
    EXPECT_TRUE(thumb) << id.toStdString();
  }
  EXPECT_EQ(texts("shot-layer-cap-2"), (QStringList{"Capture 3", "100%"}));
  EXPECT_EQ(texts("shot-layer-ov-0"), (QStringList{"Overlay 1", "42%"}));
  EXPECT_EQ(texts("shot-layer-ov-1").first(), " word ");
  state_.overlays[1].opacity = 1.2f;
  state_.overlays[0].opacity = 0.5f;
  state_.overlays[0].blend = vexil_app::shot_image_overlay::ShotOverlayBlend::Difference;
  list_->sync();
  EXPECT_EQ(texts("shot-layer-ov-1").last(), "100%");
  EXPECT_EQ(texts("shot-layer-ov-0").last(), QString::fromUtf8("50% \u00b7 \u0394"));
}

TEST_F(LayerListTest, TheEyeHidesWithOneUndoAndTheLockWithNone) {
  click("shot-layer-eye-o-0");
  EXPECT_FALSE(state_.overlays[0].visible);
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  EXPECT_EQ(composes_, 1);
  EXPECT_FALSE(state_.selected_overlay);
  // A capture's eye does nothing.
  click("shot-layer-eye-c-1");
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  click("shot-layer-lock-c-1");
  EXPECT_TRUE(state_.captures[1].locked);
  EXPECT_EQ(state_.undo_stack.size(), 1u);
  EXPECT_FALSE(state_.selected_capture);
  // A click on the row itself selects it for the Annotate tab.
  click("shot-layer-cap-0");
  EXPECT_EQ(state_.selected_capture, 0u);
  EXPECT_EQ(state_.props_tab, 1);
}

TEST_F(LayerListTest, ARightPressSelectsItsRowAndOpensTheMenuThere) {
  click("shot-layer-cap-1", Qt::RightButton);
  EXPECT_EQ(state_.selected_capture, 1u);
  ASSERT_TRUE(list_->menu_state());
  EXPECT_EQ(list_->menu_state()->entry, (LayerEntry{LayerEntry::Kind::Capture, 1}));
  QWidget* menu = child("shot-layer-menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  // The menu opens at the press (kept within 8..420 and 40..720).
  const QWidget* row = child("shot-layer-cap-1");
  const QPoint press = row->mapTo(window_, QPoint(row->width() / 2, row->height() / 2));
  EXPECT_EQ(menu->x(), press.x());
  EXPECT_EQ(menu->y(), std::max(press.y(), 40));
  // A right press on another row moves the menu there.
  QWidget* scrim = child("shot-layer-menu-scrim");
  ASSERT_NE(scrim, nullptr);
  const QWidget* other = child("shot-layer-ov-0");
  const QPoint at = other->mapTo(window_, QPoint(20, other->height() / 2));
  QTest::mousePress(scrim, Qt::RightButton, {}, scrim->mapFrom(window_, at));
  QTest::mouseRelease(window_, Qt::RightButton, {}, at);  // the menu's new scrim is another
  QCoreApplication::processEvents();
  EXPECT_EQ(list_->menu_state()->entry, (LayerEntry{LayerEntry::Kind::Overlay, 0}));
  EXPECT_EQ(state_.selected_overlay, 0u);
  // Delete hands the row to the editor and closes the menu.
  click("shot-layer-menu-del");
  ASSERT_EQ(removed_.size(), 1u);
  EXPECT_EQ(removed_[0], (LayerEntry{LayerEntry::Kind::Overlay, 0}));
  EXPECT_FALSE(list_->menu_state());
  // A left press on the scrim closes an open menu.
  click("shot-layer-cap-2", Qt::RightButton);
  ASSERT_TRUE(list_->menu_state());
  QWidget* scrim_again = child("shot-layer-menu-scrim");
  const QPoint on_window = scrim_again->mapTo(window_, QPoint(600, 450));
  QTest::mousePress(scrim_again, Qt::LeftButton, {}, QPoint(600, 450));
  QTest::mouseRelease(window_, Qt::LeftButton, {}, on_window);  // the scrim went with the menu
  QCoreApplication::processEvents();
  EXPECT_FALSE(list_->menu_state());
  EXPECT_EQ(removed_.size(), 1u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::props
