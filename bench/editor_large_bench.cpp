// An 8000×8000 picture in the editor on an X server: through a link to its PNG file, the time to
// the first window on screen (the editor's place, saying the picture is opening) and to the
// editor showing the composed picture; the time from asking for the editor with the decoded
// picture to the canvas showing it, a rectangle drawn by an XTest drag (press to the layer
// stored and drawn), Copy (to the PNG on the clipboard) and Save (the .glim package written).
// Beside each, the longest stretch the main thread went without running its event loop, measured
// by a 5 ms timer; and whether the status line named the copy while it ran (copy_told, 1 when
// every copy over 0.6 s was told). Targets: first window ≤ 300 ms, open ≤ 2 s, copy ≤ 3 s, no
// block over 50 ms. Five
// runs each; the counters give the median and the slowest.
//
// Then the keep of the work on disk (BM_LargePictureKeep) and a restore of kept work
// (BM_LargeRestore, and BM_LargeRestoreManyLayers for a 6000×4000 picture with 120 layers),
// described at each.
//
// Needs an X11 display of 1920×1080 or more, e.g.
//   Xvfb :N -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension Composite
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vexil_app/kept_work.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/url_files.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/editor_driver.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace {

using namespace vexil_ui;
using Clock = std::chrono::steady_clock;
using windows::screenshots::editor::ShotAnnotateView;

constexpr uint32_t kSide = 8000;

// A screenshot-like picture: light bands, dark "text" runs and a few coloured panels.
windows::FinishedShot large_shot(uint32_t width = kSide, uint32_t height = kSide) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels->data() + size_t(y) * width * 4;
    const bool text_row = (y % 40) >= 12 && (y % 40) < 26;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = row + size_t(x) * 4;
      const bool ink = text_row && ((x / 9) % 7) < 5 && ((x * 7 + y * 3) % 11) < 6;
      const uint8_t v = ink ? 40 : uint8_t(235 + (y / 400) % 10);
      p[0] = uint8_t(v - ((x / 1000) % 3) * 20);
      p[1] = v;
      p[2] = uint8_t(v - ((y / 1000) % 2) * 15);
      p[3] = 255;
    }
  }
  windows::FinishedShot shot;
  shot.width = width;
  shot.height = height;
  shot.pixels = std::move(pixels);
  shot.path = std::filesystem::path("/tmp/large.png");
  return shot;
}

// The longest gap between ticks of a 5 ms timer while it runs.
class BlockWatch {
 public:
  BlockWatch() {
    timer_.setInterval(5);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
      last_ = now;
    });
  }
  void start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return longest_;
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

template <class Done>
bool wait_for(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// The window standing for a picture on its way, or an editor, is on screen.
bool editor_place_shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->objectName() == "shot-annotate-opening" ||
                           qobject_cast<ShotAnnotateView*>(w) != nullptr))
      return true;
  return false;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_LargePicture(benchmark::State& st) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) return st.SkipWithError("no XTest on $DISPLAY");
  testing::ScopedAppState app;
  testing::EditorDriver driver(*app, input);
  const windows::FinishedShot shot = large_shot();
  // The program has shown windows (the tray's menu, a picker) before any editor opens: a plain
  // window shown first takes Qt's one-time start-up (fonts, style, accessibility) off the timing.
  {
    QLabel label("Glimmet");
    label.show();
    wait_for([&] { return label.isVisible(); }, 5000);
    wait_for([] { return false; }, 200);
  }
  // The picture as a file, for the link's road.
  const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                    ("editor-large-bench-" + std::to_string(getpid()) + ".png");
  {
    const QImage view(shot.pixels->data(), int(kSide), int(kSide), int(kSide) * 4,
                      QImage::Format_ARGB32);
    if (!view.save(QString::fromStdString(png.string()), "PNG", 100))
      return st.SkipWithError("the picture could not be written");
  }
  auto previous_flow = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  BlockWatch watch;
  std::vector<double> link_window_ms, link_open_ms, link_block;
  std::vector<double> open_ms, open_block, drag_ms, drag_block, copy_ms, copy_block, save_ms,
      save_block;
  bool copy_told = true;
  const std::filesystem::path package =
      std::filesystem::temp_directory_path() /
      ("editor-large-bench-" + std::to_string(getpid()) + ".glim");
  for (auto _ : st) {
    // The link's road: the file is read and decoded on a worker; a window stands for the editor
    // meanwhile.
    watch.start();
    auto start = Clock::now();
    run::url_commands::image_file_flow(*app, png, run::url_commands::annotate_sink);
    const bool shown = wait_for(editor_place_shown, 60000);
    link_window_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ShotAnnotateView* linked = nullptr;
    const bool linked_open = wait_for(
        [&] {
          auto list = windows::screenshots::editor::editor_windows(*app);
          linked = list.empty() ? nullptr : list.back();
          return linked != nullptr && linked->isVisible() && linked->picture_composed();
        },
        60000);
    link_open_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    link_block.push_back(watch.stop());
    if (!shown || !linked_open) return st.SkipWithError("the linked picture did not open");
    linked->record().closed = true;
    linked->close();
    app->annotate_windows.clear();
    wait_for([] { return false; }, 300);

    // Open: until the canvas shows the composed picture.
    watch.start();
    start = Clock::now();
    windows::screenshots::editor::open_for_image(*app, shot);
    ShotAnnotateView* editor = nullptr;
    const bool opened = wait_for(
        [&] {
          auto list = windows::screenshots::editor::editor_windows(*app);
          editor = list.empty() ? nullptr : list.back();
          return editor != nullptr && editor->isVisible() && editor->picture_composed();
        },
        60000);
    open_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    open_block.push_back(watch.stop());
    if (!opened) return st.SkipWithError("the editor did not show the picture within 60 s");
    driver.activate(editor);

    // A rectangle: from the press to the layer stored and the picture composed again.
    driver.tap('r');
    watch.start();
    start = Clock::now();
    driver.drag(driver.screen_at(editor, 0.2f, 0.2f), driver.screen_at(editor, 0.5f, 0.6f));
    const bool drawn = wait_for(
        [&] { return editor->record().doc.layers().size() == 1 && !editor->record().drag; }, 60000);
    wait_for([&] { return editor->picture_composed(); }, 60000);
    drag_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    drag_block.push_back(watch.stop());
    if (!drawn) return st.SkipWithError("the rectangle was not stored");

    // Copy: until the PNG is on the clipboard.
    QApplication::clipboard()->setText("-");
    watch.start();
    start = Clock::now();
    editor->copy_picture();
    bool told = false;
    const bool copied = wait_for(
        [&] {
          const auto* busy = editor->findChild<QWidget*>("shot-annotate-busy");
          told = told || (busy != nullptr && busy->isVisible());
          const QMimeData* data = QApplication::clipboard()->mimeData();
          return !editor->record().saving && data != nullptr && data->hasFormat("image/png");
        },
        120000);
    copy_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    copy_block.push_back(watch.stop());
    if (!copied) return st.SkipWithError("the copy did not reach the clipboard");
    if (copy_ms.back() > 600 && !told) copy_told = false;

    // Save: until the package is written.
    watch.start();
    start = Clock::now();
    editor->save_package_to(package, true);
    const bool saved = wait_for([&] { return !editor->record().saving; }, 120000);
    save_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    save_block.push_back(watch.stop());
    std::filesystem::remove(package);
    if (!saved || !editor->record().package_path)
      return st.SkipWithError("the package was not written");

    editor->record().closed = true;
    editor->close();
    app->annotate_windows.clear();
    wait_for([] { return false; }, 300);
  }
  flow::install_capture_flow(std::move(previous_flow));
  std::filesystem::remove(png);
  st.counters["link_window_ms"] = median(link_window_ms);
  st.counters["link_open_ms"] = median(link_open_ms);
  st.counters["link_block_ms"] = *std::max_element(link_block.begin(), link_block.end());
  st.counters["open_ms"] = median(open_ms);
  st.counters["open_block_ms"] = *std::max_element(open_block.begin(), open_block.end());
  st.counters["drag_ms"] = median(drag_ms);
  st.counters["drag_block_ms"] = *std::max_element(drag_block.begin(), drag_block.end());
  st.counters["copy_ms"] = median(copy_ms);
  st.counters["copy_block_ms"] = *std::max_element(copy_block.begin(), copy_block.end());
  st.counters["copy_told"] = copy_told ? 1 : 0;
  st.counters["save_ms"] = median(save_ms);
  st.counters["save_block_ms"] = *std::max_element(save_block.begin(), save_block.end());
}
BENCHMARK(BM_LargePicture)->Unit(benchmark::kMillisecond)->Iterations(5);

double cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The work kept on disk: the CPU of the process from an arrow drawn (stored and composed) to its
// copy written, for the editor's first copy (the picture encoded) and for a later arrow (the
// picture kept from before); then a quit right after an arrow: the time until the quit's keeping
// returns to the event loop, the longest block meanwhile, and the time until the copy is written.
// Targets: a later arrow's keep ≤ 1 CPU-s, the quit back in the event loop within 100 ms.
void BM_LargePictureKeep(benchmark::State& st) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) return st.SkipWithError("no XTest on $DISPLAY");
  testing::ScopedAppState app;
  testing::EditorDriver driver(*app, input);
  const windows::FinishedShot shot = large_shot();
  BlockWatch watch;
  std::vector<double> first_cpu, arrow_cpu, arrow_ms, quit_ms, quit_block, quit_written_ms;
  std::vector<double> copy_mb;
  for (auto _ : st) {
    windows::screenshots::editor::open_for_image(*app, shot);
    ShotAnnotateView* editor = nullptr;
    if (!wait_for(
            [&] {
              auto list = windows::screenshots::editor::editor_windows(*app);
              editor = list.empty() ? nullptr : list.back();
              return editor != nullptr && editor->isVisible() && editor->picture_composed();
            },
            60000))
      return st.SkipWithError("the editor did not show the picture within 60 s");
    driver.activate(editor);
    driver.tap('a');
    size_t arrows = 0;
    auto arrow = [&](float at) {
      driver.drag(driver.screen_at(editor, 0.2f, at), driver.screen_at(editor, 0.6f, at + 0.1f));
      ++arrows;
      return wait_for(
          [&] {
            return editor->record().doc.layers().size() == arrows && !editor->record().drag &&
                   editor->picture_composed();
          },
          60000);
    };
    // Each of the two arrows: its keep's CPU.
    for (std::vector<double>* cpu : {&first_cpu, &arrow_cpu}) {
      if (!arrow(0.2f + 0.2f * float(arrows))) return st.SkipWithError("no arrow stored");
      const double cpu_before = cpu_seconds();
      const auto start = Clock::now();
      if (!wait_for([&] { return editor->work_kept(); }, 120000))
        return st.SkipWithError("the copy was not written");
      cpu->push_back(cpu_seconds() - cpu_before);
      if (cpu == &arrow_cpu)
        arrow_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    namespace kept = vexil_app::kept_work;
    const auto copy =
        kept::open_copy(kept::folder(), kept::session_token(), editor->annotate_seq());
    std::error_code ec;
    copy_mb.push_back(double(std::filesystem::file_size(copy, ec)) / 1e6);

    // A quit right after a third arrow, before its copy was taken.
    if (!arrow(0.7f)) return st.SkipWithError("no arrow stored");
    watch.start();
    auto start = Clock::now();
    windows::screenshots::editor::kept_work::keep_all_for_quit();
    quit_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    wait_for([&] { return actions::kept_work_barrier().holds() == 0; }, 120000);
    quit_written_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    quit_block.push_back(watch.stop());

    editor->record().closed = true;
    editor->close();
    app->annotate_windows.clear();
    std::filesystem::remove(copy, ec);
    wait_for([] { return false; }, 300);
  }
  st.counters["first_keep_cpu_s"] = median(first_cpu);
  st.counters["arrow_keep_cpu_s"] = median(arrow_cpu);
  st.counters["arrow_keep_ms"] = median(arrow_ms);
  st.counters["copy_mb"] = median(copy_mb);
  st.counters["quit_return_ms"] = *std::max_element(quit_ms.begin(), quit_ms.end());
  st.counters["quit_block_ms"] = *std::max_element(quit_block.begin(), quit_block.end());
  st.counters["quit_written_ms"] = median(quit_written_ms);
}
BENCHMARK(BM_LargePictureKeep)->Unit(benchmark::kMillisecond)->Iterations(3);

// Restores `model` (a kept copy) as a copy of a session that ended, run after run: the time from
// asking to the first window on screen (the editor's place, saying the picture is opening, or the
// editor) and to the editor showing the composed picture with its `layers` layers, and the longest
// block of the event loop meanwhile. Targets: first window ≤ 300 ms, no block over 50 ms.
void restore_runs(benchmark::State& st, state::AppState& app, const std::filesystem::path& model,
                  std::size_t layers) {
  namespace kept = vexil_app::kept_work;
  namespace editor = windows::screenshots::editor;
  BlockWatch watch;
  std::vector<double> window_ms, shown_ms, block_ms;
  int run = 0;
  for (auto _ : st) {
    // A copy of a session that ended, under a name of its own: each is restored once.
    const std::filesystem::path left =
        kept::open_copy(kept::folder(), "ended-" + std::to_string(++run), 1);
    std::error_code ec;
    std::filesystem::create_directories(left.parent_path(), ec);
    std::filesystem::copy_file(model, left, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return st.SkipWithError(("the kept copy could not be placed: " + ec.message()).c_str());
    // The pictures of the editor closed before are let go: the restore is not refused for want
    // of room.
    wait_for([] { return vexil_app::shot_image_overlay::picture_budget().held_bytes() == 0; },
             60000);
    wait_for([] { return false; }, 300);
    watch.start();
    const auto start = Clock::now();
    if (!editor::kept_work::restore_kept_work(app)) return st.SkipWithError("nothing to restore");
    const bool shown = wait_for(editor_place_shown, 60000);
    window_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ShotAnnotateView* view = nullptr;
    const bool composed = wait_for(
        [&] {
          auto list = editor::editor_windows(app);
          view = list.empty() ? nullptr : list.back();
          return view != nullptr && view->isVisible() && view->picture_composed() &&
                 view->record().doc.layers().size() == layers;
        },
        120000);
    shown_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    block_ms.push_back(watch.stop());
    if (!shown) return st.SkipWithError("no window came for the restored work");
    if (!composed)
      return st.SkipWithError(view == nullptr ? "no editor came for the restored work"
                                              : "the restored editor did not show its picture");
    view->record().closed = true;
    view->close();
    // The editor goes now, with what its package holds of the picture budget: the waits of the
    // run are event loops of their own, which leave the deletion of windows closed outside them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.annotate_windows.clear();
    std::filesystem::remove(left, ec);
    wait_for([] { return false; }, 300);
  }
  st.counters["restore_window_ms"] = median(window_ms);
  st.counters["restore_shown_ms"] = median(shown_ms);
  st.counters["restore_block_ms"] = *std::max_element(block_ms.begin(), block_ms.end());
}

std::filesystem::path model_path() {
  return std::filesystem::temp_directory_path() /
         ("editor-large-bench-" + std::to_string(getpid()) + ".kept");
}

// Restoring kept work of an 8000×8000 picture with an arrow: the editor's own copy, drawn in it.
void BM_LargeRestore(benchmark::State& st) {
  vexil_capture::testing::XTestInput input;
  if (!input.ok()) return st.SkipWithError("no XTest on $DISPLAY");
  testing::ScopedAppState app;
  testing::EditorDriver driver(*app, input);
  namespace kept = vexil_app::kept_work;
  namespace editor = windows::screenshots::editor;
  const std::filesystem::path model = model_path();
  {
    editor::open_for_image(*app, large_shot());
    ShotAnnotateView* view = nullptr;
    if (!wait_for(
            [&] {
              auto list = editor::editor_windows(*app);
              view = list.empty() ? nullptr : list.back();
              return view != nullptr && view->isVisible() && view->picture_composed();
            },
            60000))
      return st.SkipWithError("the editor did not show the picture within 60 s");
    driver.activate(view);
    driver.tap('a');
    driver.drag(driver.screen_at(view, 0.2f, 0.3f), driver.screen_at(view, 0.6f, 0.5f));
    if (!wait_for([&] { return view->record().doc.layers().size() == 1 && view->work_kept(); },
                  120000))
      return st.SkipWithError("the copy was not written");
    std::error_code ec;
    std::filesystem::copy_file(
        kept::open_copy(kept::folder(), kept::session_token(), view->annotate_seq()), model,
        std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return st.SkipWithError("the copy could not be read");
    view->record().closed = true;
    view->close();
    app->annotate_windows.clear();
  }
  restore_runs(st, *app, model, 1);
  std::error_code ec;
  std::filesystem::remove(model, ec);
}
BENCHMARK(BM_LargeRestore)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same for a 6000×4000 picture kept with 120 layers (arrows, outlines, ellipses and texts).
void BM_LargeRestoreManyLayers(benchmark::State& st) {
  using vexil_app::overlay::OverlayLayer;
  using vexil_app::overlay::OverlayMode;
  constexpr std::size_t kLayers = 120;
  testing::ScopedAppState app;
  namespace package = vexil_app::shot_package;
  const windows::FinishedShot shot = large_shot(6000, 4000);
  package::ShotPackageInput input;
  input.background = shot.pixels;
  input.width = shot.width;
  input.height = shot.height;
  input.kept = package::KeptOrigin{};
  const OverlayMode modes[] = {OverlayMode::arrow, OverlayMode::outline, OverlayMode::circle,
                               OverlayMode::text};
  for (std::size_t i = 0; i < kLayers; ++i) {
    vexil_app::shot_annotate::ShotLayer l;
    l.mode = modes[i % 4];
    l.layer = OverlayLayer::for_mode(l.mode);
    l.layer.center = {0.05f + 0.9f * float(i % 12) / 11, 0.05f + 0.9f * float(i / 12) / 9};
    if (l.mode == OverlayMode::text) l.layer.content_mut().text = "Note " + std::to_string(i);
    input.layers.push_back(std::move(l));
  }
  const auto saved = package::save_shot_package_at(model_path(), input, true, 1);
  if (!saved.ok()) return st.SkipWithError("the kept copy could not be written");
  const std::filesystem::path model = saved.value();
  restore_runs(st, *app, model, kLayers);
  std::error_code ec;
  std::filesystem::remove(model, ec);
}
BENCHMARK(BM_LargeRestoreManyLayers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The editors' kept copies go to a folder of the run's own.
  const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                     ("editor-large-bench-data-" + std::to_string(getpid()));
  std::filesystem::create_directories(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
