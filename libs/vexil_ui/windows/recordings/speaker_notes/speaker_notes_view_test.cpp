// The speaker notes window without a window system: one window beside the bar, typing and
// composing saved to settings.json keystroke by keystroke, Escape switching the notes off, what
// the header says about the recording, and a window that cannot be made.
#include "vexil_ui/windows/recordings/speaker_notes/speaker_notes_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "vexil_app/settings/settings.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/speaker_notes/opener.h"

namespace vexil_ui::windows::recordings::speaker_notes {
namespace {

using vexil_app::settings::RecordSource;
using vexil_app::settings::Settings;

using vexil_ui::testing::settle;

class SpeakerNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::manager::init(std::string("en-US"));
    app_->settings.recording.show_speaker_notes = true;
    app_->settings.last_source = RecordSource::Window;
  }
  void TearDown() override {
    set_notes_factory(nullptr);
    close(*app_);
    settle();
  }
  SpeakerNotesView* notes() {
    return qobject_cast<SpeakerNotesView*>(app_->speaker_notes_window.data());
  }
  Settings saved() {
    app_->flush_settings();
    return Settings::load();
  }
  void type(const QString& text) {
    for (QChar c : text) QTest::keyClick(notes()->area(), c.toLatin1());
  }

  // Saves go to settings.json of the temporary configuration folder.
  static state::StateServices real_saves() {
    state::StateServices s = testing::ScopedAppState::fixed_services();
    s.save_settings = [](const Settings& settings) { return settings.save(); };
    return s;
  }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_{real_saves()};
};

TEST_F(SpeakerNotes, OneWindowBesideTheBarFrontedWhenOpenedAgain) {
  flow::open_speaker_notes(*app_);
  SpeakerNotesView* first = notes();
  ASSERT_NE(first, nullptr);
  flow::open_speaker_notes(*app_);
  EXPECT_EQ(notes(), first) << "the live window is fronted, not made again";
  EXPECT_EQ(first->size(), QSize(280, 360));
  const QRect d = QGuiApplication::primaryScreen()->geometry();
  const auto origin =
      notes_origin(Rect{double(d.x()), double(d.y()), double(d.width()), double(d.height())});
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(first->pos(), QPoint(int(origin->x), int(origin->y)));
  // A handle whose window is gone counts as none.
  first->close();
  settle();
  flow::open_speaker_notes(*app_);
  EXPECT_NE(notes(), nullptr);
}

TEST_F(SpeakerNotes, TypedTextIsSavedAtOnceAndComesBack) {
  app_->settings.recording.speaker_notes.clear();
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  notes()->area()->setFocus();
  type(QStringLiteral("hi"));
  QTest::keyClick(notes()->area(), Qt::Key_Return, Qt::ShiftModifier);
  // An input method composes, then commits.
  QInputMethodEvent compose(QStringLiteral("ha"), {});
  QCoreApplication::sendEvent(notes()->area(), &compose);
  EXPECT_EQ(saved().recording.speaker_notes, "hi\nha") << "each composing step is stored";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("汉😀"));
  QCoreApplication::sendEvent(notes()->area(), &commit);
  EXPECT_EQ(notes()->editor().text(), "hi\n汉😀");
  QTest::keyClick(notes()->area(), Qt::Key_Backspace);
  EXPECT_EQ(saved().recording.speaker_notes, "hi\n汉");

  // Closed and opened on settings read back from the file: the same text.
  close(*app_);
  settle();
  app_->settings = Settings::load();
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  EXPECT_EQ(notes()->editor().text(), "hi\n汉");
  EXPECT_EQ(notes()->editor().selection_chars(), (std::pair<size_t, size_t>{4, 4}));
}

TEST_F(SpeakerNotes, CutAndPasteThroughTheClipboard) {
  app_->settings.recording.speaker_notes = "alpha beta";
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  QWidget* area = notes()->area();
  QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
  QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"))
      << "an empty selection cuts nothing";
  notes()->editor().set_input_sel(0, 6);
  QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha "));
  QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(saved().recording.speaker_notes, "alpha ");
}

TEST_F(SpeakerNotes, EscapeAndTheCloseButtonSwitchTheNotesOff) {
  for (bool escape : {true, false}) {
    app_->settings.recording.show_speaker_notes = true;
    flow::open_speaker_notes(*app_);
    ASSERT_NE(notes(), nullptr);
    if (escape) {
      QTest::keyClick(notes()->area(), Qt::Key_Escape);
    } else {
      notes()->findChild<QToolButton*>(QStringLiteral("notes-close"))->click();
    }
    settle();
    EXPECT_TRUE(app_->speaker_notes_window.isNull()) << escape;
    EXPECT_FALSE(app_->settings.recording.show_speaker_notes);
    EXPECT_FALSE(saved().recording.show_speaker_notes) << escape;
  }
}

// A quick click in the empty part leaves the keyboard with the notes and starts no window move
// (a move begun on the press outlives the click and takes the keys); a press that travels moves.
TEST_F(SpeakerNotes, OnlyAPressThatTravelsMovesTheWindow) {
  app_->settings.recording.speaker_notes.clear();
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  int moves = 0;
  notes()->set_move_starter([&moves](QWidget*) { ++moves; });
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const QPointF global = notes()->mapToGlobal(at);
    QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(notes(), &e);
  };
  const QPointF empty(140, 340);  // below the text, inside the body
  send(QEvent::MouseButtonPress, empty, Qt::LeftButton);
  send(QEvent::MouseMove, empty + QPointF(1, 0), Qt::LeftButton);  // a hand's tremble
  send(QEvent::MouseButtonRelease, empty, Qt::NoButton);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(notes()->focusWidget(), notes()->area());
  QTest::keyClick(notes()->area(), 'a');
  EXPECT_EQ(notes()->editor().text(), "a");
  send(QEvent::MouseMove, empty + QPointF(40, 0), Qt::NoButton);  // after the release
  EXPECT_EQ(moves, 0);

  send(QEvent::MouseButtonPress, empty, Qt::LeftButton);
  send(QEvent::MouseMove, empty + QPointF(30, 10), Qt::LeftButton);
  send(QEvent::MouseMove, empty + QPointF(60, 20), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, empty + QPointF(60, 20), Qt::NoButton);
  EXPECT_EQ(moves, 1) << "one move per press";
}

// The header's note reads whole in both languages, whatever the recording does with the notes.
TEST_F(SpeakerNotes, TheHeaderNoteIsNotCut) {
  for (const char* language : {"en-US", "zh-CN"}) {
    i18n::manager::init(std::string(language));
    for (RecordSource source : {RecordSource::Window, RecordSource::Display}) {
      app_->settings.last_source = source;
      app_->settings.recording.hide_vexil = false;
      flow::open_speaker_notes(*app_);
      ASSERT_NE(notes(), nullptr);
      app_->notify();
      notes()->show();
      settle();
      auto* note = notes()->findChild<QLabel*>(QStringLiteral("notes-note"));
      auto* title = notes()->findChild<QLabel*>(QStringLiteral("notes-title"));
      ASSERT_NE(note, nullptr);
      ASSERT_NE(title, nullptr);
      EXPECT_LE(note->fontMetrics().horizontalAdvance(note->text()), note->contentsRect().width())
          << language << " " << note->text().toStdString();
      EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()),
                title->contentsRect().width())
          << language;
      close(*app_);
      settle();
    }
  }
  i18n::manager::init(std::string("en-US"));
}

TEST_F(SpeakerNotes, TheHeaderSaysWhetherTheRecordingShowsTheNotes) {
  app_->settings.recording.speaker_notes.clear();
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  auto* note = notes()->findChild<QLabel*>(QStringLiteral("notes-note"));
  EXPECT_EQ(note->text(), QStringLiteral("Not included in export"));
  EXPECT_EQ(notes()->placeholder_text(), i18n::manager::t("record-notes-hint"));
  // Where the stream cannot paint our windows out (no X server here), a display recording shows
  // the whole screen, the notes too, unless "Hide Capture Bar" takes them off the display when it
  // records; notes shown again during that take are in it.
  app_->settings.last_source = RecordSource::Display;
  app_->settings.recording.hide_vexil = false;
  app_->notify();
  EXPECT_EQ(note->text(), QStringLiteral("Visible in this recording"));
  EXPECT_FALSE(notes()->placeholder_text().contains(QStringLiteral("Put passwords")));
  app_->settings.recording.hide_vexil = true;
  app_->notify();
  EXPECT_EQ(note->text(), QStringLiteral("Visible in this recording")) << "no tray: they stay";
  state::recording_windows().bars_can_hide = [] { return true; };
  app_->notify();
  EXPECT_EQ(note->text(), QStringLiteral("Not included in export"));
  app_->phase = state::RecordPhase::Recording;
  app_->notify();
  EXPECT_EQ(note->text(), QStringLiteral("Visible in this recording"));
  app_->phase = state::RecordPhase::Idle;
  state::recording_windows().bars_can_hide = nullptr;
  // An area away from the notes does not.
  app_->settings.last_source = RecordSource::Area;
  app_->settings.last_area = vexil_app::settings::CaptureArea{0, 0, 100, 100};
  app_->notify();
  EXPECT_EQ(note->text(), QStringLiteral("Not included in export"));
}

TEST_F(SpeakerNotes, AWindowThatCannotBeMadeLeavesNoHandle) {
  set_notes_factory([](state::AppState&) -> vexil_core::Result<QWidget*, std::string> {
    return vexil_core::err(std::string("no display"));
  });
  ::testing::internal::CaptureStderr();
  flow::open_speaker_notes(*app_);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("open speaker notes failed: no display"), std::string::npos) << err;
  EXPECT_TRUE(app_->speaker_notes_window.isNull());
}

TEST_F(SpeakerNotes, TheRecordBarBringsTheNotesWhenTheyAreOn) {
  testing::ScopedCaptureFlow flow;
  app_->phase = state::RecordPhase::Countdown;
  flow::spawn_record_bar(*app_);
  EXPECT_NE(notes(), nullptr);
  if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
  close(*app_);
  app_->settings.recording.show_speaker_notes = false;
  flow::spawn_record_bar(*app_);
  EXPECT_EQ(notes(), nullptr);
  if (!app_->record_bar_window.isNull()) app_->record_bar_window->close();
  app_->record_bar_window.clear();
  app_->phase = state::RecordPhase::Idle;
}

// The bars re-apply "notes on" every tick: a live notes window is left where the keyboard is not,
// so a menu of the bar (or anything else the user works in) keeps it.
TEST_F(SpeakerNotes, ReopeningLiveNotesTakesNoActivation) {
  flow::open_speaker_notes(*app_);
  ASSERT_NE(notes(), nullptr);
  QWidget other;
  other.setGeometry(40, 40, 200, 120);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  for (int tick = 0; tick < 3; ++tick) {
    flow::open_speaker_notes(*app_);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &other) << tick;
  }
  // Hidden, it is shown again.
  notes()->hide();
  flow::open_speaker_notes(*app_);
  EXPECT_TRUE(notes()->isVisible());
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::speaker_notes
