// What a drag out of a card or pin carries, and our drop handlers refusing it.
#include "vexil_ui/windows/shared/drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <memory>

#include "vexil_app/shot_delivery/gif.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows {
namespace {

// A drop target the way our windows write one: refuse_own_drag first, then take the files.
class StandInDropTarget : public QWidget {
 public:
  StandInDropTarget() { setAcceptDrops(true); }
  // Outside a real drag the application routes move and drop events to the drag's current
  // target, so the test hands them over itself.
  using QWidget::event;
  int drops = 0;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!refuse_own_drag(event)) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!refuse_own_drag(event)) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (refuse_own_drag(event)) return;
    ++drops;
    event->acceptProposedAction();
  }
};

struct Offered {
  bool entered = false;
  bool moved = false;
  bool dropped = false;
};

// Hands enter, move and drop with `mime` to `target` as a drag over it would; each event starts
// out accepted, so a handler has to refuse it actively.
Offered offer(StandInDropTarget& target, const QMimeData* mime) {
  const QPoint at(10, 10);
  Offered out;
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  enter.accept();
  target.event(&enter);
  out.entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
  QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  move.accept();
  target.event(&move);
  out.moved = move.isAccepted() && move.dropAction() == Qt::CopyAction;
  QDropEvent drop(at, Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
  drop.accept();
  target.event(&drop);
  out.dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  return out;
}

TEST(ShotDragOut, CarriesTheFileThePngAndOurMark) {
  testing::qt_app();
  const std::filesystem::path path = "/run/user/1000/glimmet/drag/Glimmet 1 #2.png";
  const QByteArray png("\x89PNG\r\n\x1a\n-bytes", 14);
  std::unique_ptr<QMimeData> mime(image_drag_mime(path, png));
  EXPECT_EQ(mime->data("text/uri-list"),
            QByteArray::fromStdString(vexil_app::shot_delivery::file_uri(path)) + "\r\n");
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls().front().toLocalFile().toStdString(), path.string());
  EXPECT_EQ(mime->data("image/png"), png);
  EXPECT_TRUE(is_own_drag(mime.get()));
  // A card's drag offers the file alone.
  std::unique_ptr<QMimeData> card(image_drag_mime(path, QByteArray()));
  EXPECT_FALSE(card->hasFormat("image/png"));
  EXPECT_TRUE(is_own_drag(card.get()));
}

TEST(ShotDragOut, OurDropTargetsRefuseOurOwnDragsAndTakeOthers) {
  testing::qt_app();
  const std::filesystem::path path = "/tmp/shot.png";
  std::unique_ptr<QMimeData> pin(image_drag_mime(path, QByteArray("png")));
  std::unique_ptr<QMimeData> card(image_drag_mime(path, QByteArray()));
  QMimeData foreign;
  foreign.setData("text/uri-list", "file:///tmp/shot.png\r\n");
  foreign.setData("image/png", "png");

  struct Case {
    const char* name;
    const QMimeData* mime;
    bool taken;
  };
  for (const Case& c : {Case{"pin", pin.get(), false}, Case{"card", card.get(), false},
                        Case{"another program's", &foreign, true}}) {
    SCOPED_TRACE(c.name);
    StandInDropTarget target;
    const Offered got = offer(target, c.mime);
    EXPECT_EQ(got.entered, c.taken);
    EXPECT_EQ(got.moved, c.taken);
    EXPECT_EQ(got.dropped, c.taken);
    EXPECT_EQ(target.drops, c.taken ? 1 : 0);
  }
  EXPECT_FALSE(refuse_own_drag(nullptr));
}

}  // namespace
}  // namespace vexil_ui::windows
