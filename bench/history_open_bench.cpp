// The screenshot history window over 1,000 entries (PNG copies of four 1920×1080 screen-like
// pictures, made once by the bench): open_shot_history to the first row painted (p95 of 20, the
// arrival of the ten thumbnails beside it), then wheel-scrolling to the end of the list while
// pages load, with the longest main-thread stall (the dispatcher awake until it is about to block
// again). Beside it a plain QListWidget of the same 1,000 file names, opened and scrolled the same
// way. Targets: first page painted ≤ 150 ms (p95), longest stall while scrolling ≤ 16 ms. Needs
// an X11 display (DISPLAY).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "screen_like.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/history/opener.h"
#include "vexil_ui/windows/screenshots/history/row.h"
#include "vexil_ui/windows/screenshots/history/shot_history_view.h"

namespace {

namespace stdfs = std::filesystem;
using namespace vexil_ui;
using windows::screenshots::history::ShotHistoryView;

constexpr int kShots = 1000;
constexpr int kOpenRounds = 20;

// The longest stretch from the dispatcher waking to its next wait, while it lives. The bench runs
// on Qt's own UNIX dispatcher (QT_NO_GLIB), which wakes after its wait and announces the next
// one before it; the GLib dispatcher announces both around the whole iteration, work included.
// Beside it, as in shot_delivery_bench, the longest gap between the ticks of a 1 ms timer.
class StallWatch {
 public:
  StallWatch() {
    auto* d = QAbstractEventDispatcher::instance(QThread::currentThread());
    awake_ = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
      if (!busy_.isValid()) busy_.start();
    });
    block_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
      if (!busy_.isValid()) return;
      longest_ = std::max(longest_, busy_.nsecsElapsed() / 1e6);
      busy_.invalidate();
    });
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      if (last_tick_.isValid())
        longest_gap_ = std::max(longest_gap_, last_tick_.nsecsElapsed() / 1e6);
      last_tick_.start();
    });
    tick_.start();
  }
  ~StallWatch() {
    QObject::disconnect(awake_);
    QObject::disconnect(block_);
  }
  double longest_ms() const { return longest_; }
  double longest_tick_gap_ms() const { return longest_gap_; }

 private:
  QMetaObject::Connection awake_, block_;
  QElapsedTimer busy_;
  double longest_ = 0;
  QTimer tick_;
  QElapsedTimer last_tick_;
  double longest_gap_ = 0;
};

// Runs the event loop (waiting in the dispatcher between events) until `done`.
template <typename Done>
void spin_until(Done&& done) {
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(2, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// Notes the first paint of a widget that `watched` picks (installed on the application).
class PaintSpy : public QObject {
 public:
  explicit PaintSpy(std::function<bool(QObject*)> watched) : watched_(std::move(watched)) {
    qApp->installEventFilter(this);
  }
  ~PaintSpy() override { qApp->removeEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!painted && e->type() == QEvent::Paint && watched_(o)) painted = true;
    return false;
  }

 private:
  std::function<bool(QObject*)> watched_;
};

// The screenshot folder with its history, made once.
struct Library {
  vexil_app::settings::testing::TempDir dir;
  std::vector<std::string> names;
  Library() {
    std::vector<stdfs::path> originals;
    for (uint32_t i = 0; i < 4; ++i) {
      std::vector<uint8_t> px = screen_like(1920, 1080, i + 1);
      QImage image(px.data(), 1920, 1080, 1920 * 4, QImage::Format_ARGB32);
      originals.push_back(dir.path() / ("original-" + std::to_string(i) + ".png"));
      image.save(QString::fromStdString(originals.back().string()), "PNG");
    }
    const uint64_t now = static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch());
    std::vector<vexil_app::screenshot::ShotEntry> entries;
    for (int i = 0; i < kShots; ++i) {
      const std::string name = "Screenshot " + std::to_string(i + 1) + ".png";
      const stdfs::path path = dir.path() / name;
      stdfs::copy_file(originals[static_cast<size_t>(i) % 4], path);
      vexil_app::screenshot::ShotEntry e;
      e.path = path;
      e.created_unix = now - static_cast<uint64_t>(i) * 600;
      e.width = 1920;
      e.height = 1080;
      entries.push_back(e);
      names.push_back(name);
    }
    for (const auto& o : originals) stdfs::remove(o);
    std::ofstream(dir.path() / vexil_app::screenshot::ScreenshotLibrary::kFileName)
        << *vexil_app::screenshot::ScreenshotLibrary::serialize(entries);
  }
};
Library& library() {
  static Library lib;
  return lib;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1,
                    static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// Wheel steps of 120 on `target` every 16 ms (from inside the event loop) until `done`.
struct Stalls {
  double dispatcher_ms = 0;
  double tick_gap_ms = 0;
};
template <typename Done>
Stalls wheel_to_end(QWidget* target, Done&& done) {
  StallWatch stalls;
  QTimer wheel;
  wheel.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wheel, &QTimer::timeout, [target] {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent ev(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &ev);
  });
  wheel.start(16);
  spin_until(done);
  return {stalls.longest_ms(), stalls.longest_tick_gap_ms()};
}

void BM_HistoryOpenAndScroll(benchmark::State& st) {
  Library& lib = library();
  testing::ScopedAppState app;
  app->settings.screenshot.save_dir = lib.dir.path().string();
  std::vector<double> first, thumbs, landed;
  Stalls stall;
  double scroll_ms = 0;
  for (auto _ : st) {
    for (int round = 0; round < kOpenRounds + 1; ++round) {
      PaintSpy spy([](QObject* o) {
        return dynamic_cast<windows::screenshots::history::HistoryRow*>(o) != nullptr;
      });
      QElapsedTimer t;
      t.start();
      ShotHistoryView* view = windows::screenshots::history::open_shot_history(*app);
      spin_until([&] { return view->model().entries.size() == 10; });
      const double landed_ms = t.nsecsElapsed() / 1e6;
      spin_until([&] { return spy.painted; });
      const double painted = t.nsecsElapsed() / 1e6;
      spin_until([&] {
        for (const auto& e : view->model().entries)
          if (!e.thumbnail) return false;
        return true;
      });
      const double all_thumbs = t.nsecsElapsed() / 1e6;
      // The first round pays for fonts, icons and the logo once.
      if (round > 0) {
        landed.push_back(landed_ms);
        first.push_back(painted);
        thumbs.push_back(all_thumbs);
      }
      if (round == kOpenRounds) {
        QElapsedTimer s;
        s.start();
        QScrollBar* bar = view->list()->verticalScrollBar();
        stall = wheel_to_end(view->list()->viewport(), [&] {
          return view->model().pending.empty() && !view->model().loading_more &&
                 view->model().entries.size() == kShots && bar->value() == bar->maximum();
        });
        scroll_ms = s.nsecsElapsed() / 1e6;
      }
      view->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  st.counters["first_page_p95_ms"] = percentile(first, 0.95);
  st.counters["first_page_median_ms"] = percentile(first, 0.5);
  st.counters["thumbnails_p95_ms"] = percentile(thumbs, 0.95);
  st.counters["rows_landed_p95_ms"] = percentile(landed, 0.95);
  st.counters["scroll_longest_stall_ms"] = stall.dispatcher_ms;
  st.counters["scroll_longest_tick_gap_ms"] = stall.tick_gap_ms;
  st.counters["scroll_to_end_ms"] = scroll_ms;
}
BENCHMARK(BM_HistoryOpenAndScroll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: a QListWidget of the same names, shown and wheel-scrolled to its end.
void BM_PlainListWidget(benchmark::State& st) {
  Library& lib = library();
  std::vector<double> first;
  Stalls stall;
  double scroll_ms = 0;
  for (auto _ : st) {
    for (int round = 0; round < kOpenRounds + 1; ++round) {
      QElapsedTimer t;
      t.start();
      auto* list = new QListWidget;
      list->resize(680, 560);
      for (const std::string& name : lib.names) list->addItem(QString::fromStdString(name));
      PaintSpy spy([list](QObject* o) { return o == list->viewport(); });
      list->show();
      spin_until([&] { return spy.painted; });
      if (round > 0) first.push_back(t.nsecsElapsed() / 1e6);
      if (round == kOpenRounds) {
        QElapsedTimer s;
        s.start();
        QScrollBar* bar = list->verticalScrollBar();
        stall = wheel_to_end(list->viewport(), [&] { return bar->value() == bar->maximum(); });
        scroll_ms = s.nsecsElapsed() / 1e6;
      }
      delete list;
      QCoreApplication::processEvents();
    }
  }
  st.counters["first_paint_p95_ms"] = percentile(first, 0.95);
  st.counters["first_paint_median_ms"] = percentile(first, 0.5);
  st.counters["scroll_longest_stall_ms"] = stall.dispatcher_ms;
  st.counters["scroll_longest_tick_gap_ms"] = stall.tick_gap_ms;
  st.counters["scroll_to_end_ms"] = scroll_ms;
}
BENCHMARK(BM_PlainListWidget)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_NO_GLIB", "1");
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
