// A 4K still handed in as by a picker release, to "Copied to clipboard" and to "Saved", and the
// PNG the clipboard gets; beside them Qt's own ways: QClipboard::setImage read back as image/png
// by another client (Qt encodes on the main thread at the paste) and QImage::save("PNG") on the
// main thread. Each delivery also reports its longest main-thread block (the longest gap
// between the ticks of a 1 ms timer). Targets: copied ≤ 400 ms, saved ≤ 600 ms, PNG ≤ 250 ms, block
// < 16 ms. Needs an X11 display (DISPLAY), best 3840x2160.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace {

using namespace vexil_ui;
constexpr uint32_t kWidth = 3840, kHeight = 2160;

// Screen-like content: flat panels, a gradient band and text-like speckle.
std::shared_ptr<std::vector<uint8_t>> still_pixels() {
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{kWidth} * kHeight * 4);
  uint32_t seed = 1;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &(*px)[(size_t{y} * kWidth + x) * 4];
      const bool panel = (x / 640 + y / 360) % 2 == 0;
      uint8_t v = panel ? 235 : static_cast<uint8_t>(40 + (x * 150) / kWidth);
      seed = seed * 1664525u + 1013904223u;
      if ((y % 24) < 14 && (x % 300) < 220 && (seed >> 28) < 5) v = 20;
      p[0] = v;
      p[1] = static_cast<uint8_t>(v ^ (panel ? 0 : 0x10));
      p[2] = v;
      p[3] = 255;
    }
  }
  return px;
}

// The longest stretch the main thread did not come back to its event loop: a 1 ms precise
// timer notes the gaps between its ticks.
class BlockWatch {
 public:
  BlockWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (last_.isValid()) longest_ = std::max(longest_, last_.nsecsElapsed() / 1e6);
      last_.start();
    });
    timer_.start();
  }
  double longest_ms() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer last_;
  double longest_ = 0;
};

QString toast_text(state::AppState& app) {
  auto* toast = qobject_cast<windows::toast::ShotToastView*>(app.shot_toast_window.data());
  return toast ? toast->message() : QString();
}

// Runs the event loop until `done` (waiting in the dispatcher, so blocks are measured).
template <typename Done>
void spin_until(Done&& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

QByteArray read_back(const char* type) {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
  spin_until([&] { return xclip.state() == QProcess::NotRunning; });
  return xclip.readAllStandardOutput();
}

void deliver(benchmark::State& st, state::ShotIntent intent, const QString& answer) {
  testing::ScopedAppState app;
  vexil_app::settings::testing::TempDir dir;
  app->settings.screenshot.save_dir = (dir / "shots").string();
  app->settings.screenshot.auto_save_to_file = false;
  flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  const auto pixels = still_pixels();
  double longest = 0;
  for (auto _ : st) {
    st.PauseTiming();
    windows::close_shot_toast(*app);
    QCoreApplication::processEvents();
    auto still = std::make_shared<flow::ShotImage>();
    still->bgra = *pixels;  // a picker hands its own copy over
    still->width = kWidth;
    still->height = kHeight;
    app->shot_intent = intent;
    BlockWatch watch;
    st.ResumeTiming();
    flow::run_shot_capture_from(*app, vexil_capture::CaptureTarget::Area{0, 0, kWidth, kHeight},
                                std::move(still));
    spin_until([&] { return toast_text(*app) == answer; });
    st.PauseTiming();
    longest = std::max(longest, watch.longest_ms());
    st.ResumeTiming();
  }
  st.counters["max_block_ms"] = longest;
  flow::install_capture_flow(nullptr);
}

void BM_HandedStillToCopied(benchmark::State& st) {
  deliver(st, state::ShotIntent::Copy, QStringLiteral("Copied to clipboard"));
}
BENCHMARK(BM_HandedStillToCopied)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_HandedStillToSaved(benchmark::State& st) {
  deliver(st, state::ShotIntent::Save, QStringLiteral("Saved"));
}
BENCHMARK(BM_HandedStillToSaved)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_Png4K(benchmark::State& st) {
  const auto pixels = still_pixels();
  size_t bytes = 0;
  for (auto _ : st) {
    auto png = vexil_app::screenshot::encode_image(*pixels, kWidth, kHeight,
                                                   vexil_app::settings::ShotExportFormat::Png, 90);
    bytes = png ? png->size() : 0;
  }
  st.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Png4K)->Unit(benchmark::kMillisecond)->Iterations(8);

// A copy started by `copy` and read back by another client, with the longest block.
template <typename Copy>
void copied_and_pasted(benchmark::State& st, Copy&& copy) {
  double longest = 0;
  for (auto _ : st) {
    st.PauseTiming();
    QGuiApplication::clipboard()->setText(QStringLiteral("-"));
    QCoreApplication::processEvents();
    BlockWatch watch;
    st.ResumeTiming();
    copy();
    const QByteArray png = read_back("image/png");
    st.PauseTiming();
    longest = std::max(longest, watch.longest_ms());
    if (png.isEmpty()) st.SkipWithError("nothing pasted");
    st.ResumeTiming();
  }
  st.counters["max_block_ms"] = longest;
}

// Our clipboard copy, against QClipboard::setImage.
void BM_OursCopiedAndPasted(benchmark::State& st) {
  testing::ScopedAppState app;
  windows::FinishedShot shot;
  shot.pixels = still_pixels();
  shot.width = kWidth;
  shot.height = kHeight;
  shot.rect = {0, 0, kWidth, kHeight};
  copied_and_pasted(st, [&] {
    windows::close_shot_toast(*app);
    windows::copy_shot_to_clipboard(*app, shot, true);
    spin_until([&] { return toast_text(*app) == QStringLiteral("Copied to clipboard"); });
  });
}
BENCHMARK(BM_OursCopiedAndPasted)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_QtSetImagePasted(benchmark::State& st) {
  const auto pixels = still_pixels();
  const QImage image(pixels->data(), kWidth, kHeight, kWidth * 4, QImage::Format_ARGB32);
  copied_and_pasted(st, [&] { QGuiApplication::clipboard()->setImage(image); });
}
BENCHMARK(BM_QtSetImagePasted)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_QtImageSavePngOnMainThread(benchmark::State& st) {
  const auto pixels = still_pixels();
  const QImage image(pixels->data(), kWidth, kHeight, kWidth * 4, QImage::Format_ARGB32);
  for (auto _ : st) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    benchmark::DoNotOptimize(bytes.size());
  }
}
BENCHMARK(BM_QtImageSavePngOnMainThread)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  testing::x11_qt_app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
