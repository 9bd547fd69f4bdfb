// Recording an area on a picker panel (offscreen): the record button turns the annotate bar into
// the recording toolbar, the tick grabs frames through the replaceable grab, the bars take their
// presses, Stop swaps the toolbar for the playback frame, and Escape leaves area recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <filesystem>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/question_answerer.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/layout.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace sap = screenshots::area_picker;
namespace rr = vexil_app::region_record;

constexpr int kW = 1000, kH = 700;

class StillInputs : public RegionInputs {
 public:
  std::optional<std::pair<double, double>> pointer() override { return std::pair{10.0, 10.0}; }
  uint8_t buttons() override { return 0; }
  std::vector<std::string> key_presses() override { return {}; }
};

void press(QWidget& w, QPointF at) {
  QMouseEvent down(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(&w, &up);
}

const ToolbarItem* find(const ToolbarLayout& lay, const std::string& id) {
  for (const auto* list : {&lay.items, &lay.menu_items})
    for (const auto& i : *list)
      if (i.id == id) return &i;
  return nullptr;
}

QPointF centre(const ToolbarItem& i) {
  return {i.rect.x + i.rect.width / 2, i.rect.y + i.rect.height / 2};
}

class RecorderView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    sap::PickerState state;
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(kW) * kH * 4, 60);
    state.still = sap::Still{pixels, kW, kH, 1};
    state.anchor = sap::PointF{200, 150};
    state.cursor = sap::PointF{600, 450};
    state.settled = true;
    state.annotation_on = true;
    view_ = std::make_unique<sap::ShotAreaPickerView>(nullptr, std::move(state));
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    view_->resize(kW, kH);
  }

  RegionRecorder* start() {
    sap::PickerAction record;
    record.kind = sap::PickerActionKind::kRecordArea;
    view_->dispatch_action(record);
    RegionRecorder* r = sap::region_recorder(*view_);
    if (r == nullptr) return nullptr;
    r->inputs = std::make_unique<StillInputs>();
    r->grab = [this](const CaptureRect& rect) {
      ++grabs_;
      last_rect_ = rect;
      std::vector<uint8_t> px(size_t{rect.width} * rect.height * 4);
      for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 0;
        px[i + 1] = 200;  // green frames
        px[i + 2] = 0;
        px[i + 3] = 255;
      }
      CaptureResult out;
      out.ok = true;
      out.frame = rr::RegionFrame::from_bgra(0, px, rect.width, rect.height).value();
      return out;
    };
    r->clock = [this] { return now_; };
    r->state()->started_at = now_;  // began on the real clock
    return r;
  }
  void tick(RegionRecorder& r, int times) {
    for (int i = 0; i < times; ++i) {
      now_ += std::chrono::milliseconds(kRecordTickMs);
      r.tick_now();
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }

  std::unique_ptr<sap::ShotAreaPickerView> view_;
  Instant now_ = Instant{} + std::chrono::hours(2);
  int grabs_ = 0;
  CaptureRect last_rect_;
};

TEST_F(RecorderView, RecordStopAndLeave) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(view_->picker().region_recording);
  EXPECT_FALSE(sap::annotate::annotate_bar_visible(view_->picker()));
  tick(*r, 20);  // 1 s at 8 frames a second
  ASSERT_NE(r->state(), nullptr);
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
  EXPECT_EQ(last_rect_, (CaptureRect{200, 150, 400, 300}));
  EXPECT_GE(r->state()->rec.frames.size(), 7u);
  EXPECT_EQ(grabs_, int(r->state()->rec.frames.size()));

  QImage shot = view_->grab().toImage();
  const auto& lay = r->toolbar();
  ASSERT_NE(find(lay, "region-clock"), nullptr);
  EXPECT_EQ(find(lay, "region-clock")->text, "00:01");
  // The bar's surface is painted below the selection.
  const QColor surface = shot.pixelColor(int(lay.bar.x + 700), int(lay.bar.y + 22));
  EXPECT_NE(surface, shot.pixelColor(int(lay.bar.x + 700), int(lay.bar.y - 4)));

  // A press on the bar's pause button pauses; another resumes; presses elsewhere start nothing.
  press(*view_, centre(*find(lay, "region-pause")));
  EXPECT_EQ(r->state()->phase, RegionPhase::Paused);
  press(*view_, centre(*find(r->toolbar(), "region-pause")));
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
  press(*view_, QPointF(900, 40));
  EXPECT_EQ(view_->picker().anchor->x, 200);

  // Stop: the playback frame shows in the selection, the toolbar goes.
  press(*view_, centre(*find(r->toolbar(), "region-rec")));
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);
  EXPECT_TRUE(r->toolbar().items.empty());
  shot = view_->grab().toImage();
  const QColor inside = shot.pixelColor(400, 300);
  EXPECT_GT(inside.green(), 150);
  EXPECT_LT(inside.red(), 60);

  // Escape in playback steps aside: the panels leave the screen (no still of the desktop stays
  // behind) and the clip waits in the mini window.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &esc);
  EXPECT_TRUE(r->state()->mini_open);
  EXPECT_FALSE(view_->isVisible());
}

TEST_F(RecorderView, TheBarsRecordButtonStartsRecording) {
  const auto sel = sap::selection_rect(view_->picker());
  ASSERT_TRUE(sel);
  const sap::PointF bar = sap::annotate::place_annotate_bar(*sel, kW, kH);
  for (const auto& b : sap::annotate::annotate_bar_buttons()) {
    if (b.id != "picker-annotate-record") continue;
    press(*view_, QPointF(bar.x + b.x + 16, bar.y + 22));
  }
  RegionRecorder* r = sap::region_recorder(*view_);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
  EXPECT_EQ(r->state()->capture_rect, (CaptureRect{200, 150, 400, 300}));
}

TEST_F(RecorderView, KeysDelayMenuAndRecordAgain) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 4);
  // The clip is in no file: record again asks first, and Discard answers.
  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* discard = w->findChild<QPushButton*>(QStringLiteral("region-discard-ask-discard"));
      if (w->objectName() != "region-discard-ask" || !w->isVisible() || discard == nullptr)
        continue;
      asked = true;
      answer.stop();
      discard->click();
    }
  });
  answer.start(20);
  QKeyEvent n(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
  QApplication::sendEvent(view_.get(), &n);
  EXPECT_TRUE(asked);
  EXPECT_EQ(r->state()->phase, RegionPhase::Idle);
  EXPECT_TRUE(r->state()->rec.frames.empty());
  QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
  QApplication::sendEvent(view_.get(), &w);
  EXPECT_EQ(r->state()->open_menu, RegionMenu::Delay);
  const ToolbarItem* three = find(r->toolbar(), "delay-3");
  ASSERT_NE(three, nullptr);
  press(*view_, centre(*three));
  EXPECT_EQ(r->state()->delay_secs, 3u);
  EXPECT_EQ(r->state()->open_menu, RegionMenu::None);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(view_.get(), &space);
  EXPECT_EQ(r->state()->phase, RegionPhase::Countdown);
  EXPECT_EQ(find(r->toolbar(), "region-clock")->text, "00:03");
  tick(*r, 60);
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
  // A drawing tool covers the area: no grabs while it is current.
  QKeyEvent d(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
  QApplication::sendEvent(view_.get(), &d);
  EXPECT_EQ(view_->picker().annotate.tool, picker_tools::Tool::pen);
  EXPECT_TRUE(find(r->toolbar(), "region-tool-pen")->active);
  const int before = grabs_;
  tick(*r, 10);
  EXPECT_EQ(grabs_, before);
}

void drag_to(QWidget& w, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
}

TEST_F(RecorderView, TrimByDragAndQuickSaveTheKeptRange) {
  vexil_core::testing::TempDir dir;
  const auto saved = region_export_services();
  std::vector<std::string> toasts;
  region_export_services().toast = [&](const QString& t) { toasts.push_back(t.toStdString()); };
  region_export_services().saved = [&](const std::filesystem::path& file, bool) {
    toasts.push_back("saved " + file.filename().string());
  };
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 60);  // 3 s
  press(*view_, centre(*find(r->toolbar(), "region-rec")));
  ASSERT_EQ(r->state()->phase, RegionPhase::Playback);
  ASSERT_TRUE(r->play_bar());
  const PlayBarLayout lay = *r->play_bar();
  EXPECT_EQ(lay.items[1].text, "00:00/00:03");

  // The start handle dragged to a third (playback runs on meanwhile).
  const float y = lay.track.y + 2;
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(lay.track.x, y),
                   view_->mapToGlobal(QPointF(lay.track.x, y)), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &down);
  EXPECT_EQ(r->state()->scrub_target, kScrubTrimStart);
  drag_to(*view_, QPointF(lay.track.x + lay.track.width / 3, y));
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(lay.track.x + lay.track.width / 3, y),
                 view_->mapToGlobal(QPointF(lay.track.x + lay.track.width / 3, y)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &up);
  EXPECT_TRUE(r->state()->exp.playing);
  EXPECT_FALSE(r->state()->scrub_target);
  EXPECT_NEAR(double(r->state()->options.trim_start_ms), 1000.0, 10.0);
  EXPECT_EQ(view_->picker().anchor->x, 200);  // the selection stayed

  // Save opens the dialog; a press in the card keeps it, Escape closes only the dialog.
  press(*view_, centre(*[&] {
    for (const auto& i : r->play_bar()->items)
      if (i.id == "play-save") return &i;
    return static_cast<const ToolbarItem*>(nullptr);
  }()));
  ASSERT_TRUE(r->dialog());
  const BarRect card = r->dialog()->card;
  press(*view_, QPointF(card.x + 4, card.y + 4));
  EXPECT_TRUE(r->state()->exp.export_open);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &esc);
  EXPECT_FALSE(r->state()->exp.export_open);
  EXPECT_FALSE(r->dialog());
  ASSERT_NE(sap::region_recorder(*view_), nullptr);
  EXPECT_EQ(r->state()->phase, RegionPhase::Playback);

  r->state()->exp.last_dir = dir.path().string();
  const auto* quick = [&] {
    for (const auto& i : r->play_bar()->items)
      if (i.id == "play-quick") return &i;
    return static_cast<const ToolbarItem*>(nullptr);
  }();
  ASSERT_NE(quick, nullptr);
  press(*view_, centre(*quick));
  QElapsedTimer waited;
  waited.start();
  while (r->state()->exp.exporting && waited.elapsed() < 20000) {
    QThreadPool::globalInstance()->waitForDone(20);
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(r->state()->exp.exporting);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".gif");
  ASSERT_TRUE(r->state()->exp.last_export);
  EXPECT_EQ(r->state()->exp.last_export->trim_start_ms, r->state()->options.trim_start_ms);
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back(), "saved " + files[0].filename().string());
  region_export_services() = saved;
}

// The playback bar's play, speed, format and overlay buttons and the export dialog's two buttons,
// each pressed in the view.
TEST_F(RecorderView, PlaybackOverlayExportAndCloseButtonsTakeTheirPresses) {
  vexil_core::testing::TempDir dir;
  const auto saved = region_export_services();
  region_export_services().toast = [](const QString&) {};
  region_export_services().saved = [](const std::filesystem::path&, bool) {};
  region_export_services().panel_delay_ms = 0;
  region_export_services().choose_path = [&](const std::filesystem::path&, const QString&) {
    return std::optional(dir.path() / "clip.gif");
  };
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 20);
  press(*view_, centre(*find(r->toolbar(), "region-rec")));
  ASSERT_EQ(r->state()->phase, RegionPhase::Playback);
  const auto play = [&](const std::string& id) {
    ASSERT_TRUE(r->play_bar());
    const ToolbarItem* item = nullptr;
    for (const auto& i : r->play_bar()->items)
      if (i.id == id) item = &i;
    ASSERT_NE(item, nullptr) << id;
    press(*view_, centre(*item));
  };

  const bool playing = r->state()->exp.playing;
  play("play-toggle");
  EXPECT_NE(r->state()->exp.playing, playing);
  play("play-speed");
  EXPECT_EQ(r->state()->open_menu, RegionMenu::Speed);
  play("play-format");
  EXPECT_EQ(r->state()->open_menu, RegionMenu::Format);
  const bool progress = r->state()->options.progress;
  play("play-progress");
  EXPECT_NE(r->state()->options.progress, progress);
  // The first press opens the menu; a second press on the open menu's button flips its overlay.
  const bool cursor = r->state()->options.show_cursor;
  play("play-mouse");
  EXPECT_EQ(r->state()->open_menu, RegionMenu::Mouse);
  play("play-mouse");
  EXPECT_NE(r->state()->options.show_cursor, cursor);
  play("play-keys");
  EXPECT_EQ(r->state()->open_menu, RegionMenu::Keys);

  // Cancel closes the dialog and writes nothing; Save writes the clip where the panel said.
  play("play-save");
  ASSERT_TRUE(r->dialog());
  press(*view_, centre(r->dialog()->cancel));
  EXPECT_FALSE(r->state()->exp.export_open);
  EXPECT_FALSE(r->dialog());
  play("play-save");
  ASSERT_TRUE(r->dialog());
  press(*view_, centre(r->dialog()->save));
  QElapsedTimer waited;
  waited.start();
  while ((r->state()->exp.exporting || !std::filesystem::exists(dir.path() / "clip.gif")) &&
         waited.elapsed() < 20000) {
    QThreadPool::globalInstance()->waitForDone(20);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "clip.gif"));
  region_export_services() = saved;
}

// The toolbar's key-capture button, pressed in the view, and its close button, which leaves area
// recording.
TEST_F(RecorderView, ToolbarButtonsTakeTheirPressesAndCloseLeaves) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 2);
  const bool input = r->state()->record_input;
  press(*view_, centre(*find(r->toolbar(), "region-input")));
  EXPECT_NE(r->state()->record_input, input);
  const ToolbarItem* close = find(r->toolbar(), "region-close");
  ASSERT_NE(close, nullptr);
  // A take with frames asks before it goes.
  testing::QuestionAnswerer discard("region-discard-ask", "region-discard-ask-discard");
  press(*view_, centre(*close));
  EXPECT_EQ(r->state(), nullptr);
  EXPECT_FALSE(view_->picker().region_recording);
}

TEST_F(RecorderView, TheMoveButtonMovesTheBoxAndTheRecordedArea) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 4);
  const ToolbarItem* move = find(r->toolbar(), "region-move");
  ASSERT_NE(move, nullptr);
  const QPointF from = centre(*move);
  QMouseEvent down(QEvent::MouseButtonPress, from, view_->mapToGlobal(from), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &down);
  EXPECT_TRUE(r->state()->moving);
  EXPECT_TRUE(r->state()->covered);  // no grabs of a box on its way
  const QPointF to = from + QPointF(50, -30);
  drag_to(*view_, from + QPointF(20, -10));
  drag_to(*view_, to);
  EXPECT_EQ(view_->picker().anchor->x, 250);
  EXPECT_EQ(view_->picker().anchor->y, 120);
  QMouseEvent up(QEvent::MouseButtonRelease, to, view_->mapToGlobal(to), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &up);
  // The release ends the move; the selection is not handed over as a shot.
  EXPECT_FALSE(r->state()->moving);
  EXPECT_FALSE(view_->picker().closing);
  EXPECT_FALSE(view_->picker().dragging);
  EXPECT_EQ(r->state()->capture_rect, (CaptureRect{250, 120, 400, 300}));
  tick(*r, 4);
  EXPECT_EQ(last_rect_, (CaptureRect{250, 120, 400, 300}));
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
}

TEST_F(RecorderView, TheColourPanelRowStandsAboveTheToolbarAndTakesItsPresses) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 2);
  const ToolbarItem* colour = find(r->toolbar(), "picker-annotate-color");
  ASSERT_NE(colour, nullptr);
  press(*view_, centre(*colour));
  ASSERT_TRUE(r->toolbar().panel_x);
  EXPECT_FLOAT_EQ(*r->toolbar().panel_x, r->toolbar().bar.x + 275);
  // The palette row at the panel's offset, above the bar.
  const auto sel = sap::selection_rect(view_->picker());
  ASSERT_TRUE(sel);
  auto row = sap::annotate::annotate_row(view_->picker().annotate, *sel,
                                         sap::PointF{r->toolbar().bar.x, r->toolbar().bar.y});
  ASSERT_TRUE(row);
  const float dx = *r->toolbar().panel_x - row->frame.x, dy = r->toolbar().row_y - row->frame.y;
  const std::string before = view_->picker().annotate.style.color;
  const sap::annotate::RowItem* other = nullptr;
  for (const auto& item : row->items)
    if (!item.custom && !item.divider && !item.selected && item.rgb != 0) other = &item;
  ASSERT_NE(other, nullptr);
  // It is painted: the panel's pixels there differ from a panel without it.
  const QPointF at(other->rect.x + dx + other->rect.width / 2,
                   other->rect.y + dy + other->rect.height / 2);
  const QColor drawn = view_->grab().toImage().pixelColor(at.toPoint());
  EXPECT_EQ(drawn.rgb() & 0xFFFFFF, other->rgb);
  // The row lies over the area, whose hole shows the screen: the panel keeps the row's part.
  ASSERT_FALSE(view_->mask().isEmpty());
  EXPECT_TRUE(view_->mask().contains(at.toPoint()));
  EXPECT_FALSE(view_->mask().contains(QPoint(400, 250)));
  press(*view_, at);
  EXPECT_NE(view_->picker().annotate.style.color, before);
  EXPECT_EQ(sap::annotate::parse_hex_rgb(view_->picker().annotate.style.color), other->rgb);
  // The selection stayed and recording goes on.
  EXPECT_EQ(view_->picker().anchor->x, 200);
  EXPECT_EQ(r->state()->phase, RegionPhase::Recording);
}

TEST_F(RecorderView, MaskAndFrameFollowThePhase) {
  RegionRecorder* r = start();
  ASSERT_NE(r, nullptr);
  tick(*r, 2);
  auto items_now = [&] {
    return sap::panel::layout(view_->picker(), float(kW), float(kH),
                              std::chrono::steady_clock::now());
  };
  auto item = [](const std::vector<sap::panel::Item>& items,
                 sap::panel::ItemId id) -> const sap::panel::Item* {
    for (const auto& i : items)
      if (i.id == id) return &i;
    return nullptr;
  };
  struct Step {
    const char* what;
    uint8_t mask_alpha;
    uint32_t border;
  };
  auto check = [&](const Step& step) {
    const auto items = items_now();
    const sap::panel::Item* mask = item(items, sap::panel::ItemId::MaskTop);
    const sap::panel::Item* frame = item(items, sap::panel::ItemId::Frame);
    ASSERT_NE(mask, nullptr) << step.what;
    ASSERT_NE(frame, nullptr) << step.what;
    EXPECT_EQ(mask->fill.a, step.mask_alpha) << step.what;
    EXPECT_EQ(uint32_t(frame->border.r) << 16 | uint32_t(frame->border.g) << 8 | frame->border.b,
              step.border)
        << step.what;
    // While recording the size label and the loupe stay away.
    EXPECT_EQ(item(items, sap::panel::ItemId::SizeLabel), nullptr) << step.what;
    EXPECT_EQ(item(items, sap::panel::ItemId::Loupe), nullptr) << step.what;
  };
  check({"recording", 184, 0xEF4444});
  r->dispatch(kPauseResume, 0);
  check({"paused", 184, 0xF59E0B});
  r->dispatch(kStartStop, 0);
  ASSERT_EQ(r->state()->phase, RegionPhase::Playback);
  check({"playback", 153, 0x3B82F6});
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_recording
