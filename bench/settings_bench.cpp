// Loading and saving a full settings.json (every optional key set, every tool style remembered)
// through the settings store, beside nlohmann-json's parse and dump of the same text and beside
// the bare atomic write of the same bytes (also in a folder of many files), in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/fs.h"

namespace {

namespace settings = vexil_app::settings;
namespace stdfs = std::filesystem;

settings::Settings full_record() {
  settings::Settings s = settings::testing::full_settings();
  for (int i = 0; i < 6; ++i)
    s.screenshot.upsert_fixed_size_preset({"preset-" + std::to_string(i),
                                           "Preset " + std::to_string(i), 640u + 10u * i, 480u, i,
                                           -i, 1.5f, i % 2 == 0});
  using overlay_mode = vexil_app::overlay::OverlayMode;
  const std::pair<const char*, overlay_mode> tools[] = {{"arrow", overlay_mode::arrow},
                                                        {"shape", overlay_mode::box},
                                                        {"highlighter", overlay_mode::highlighter},
                                                        {"spotlight", overlay_mode::highlight},
                                                        {"mosaic", overlay_mode::mosaic},
                                                        {"blur", overlay_mode::blur},
                                                        {"text", overlay_mode::text},
                                                        {"step", overlay_mode::step},
                                                        {"pen", overlay_mode::pen},
                                                        {"magnifier", overlay_mode::magnifier}};
  for (const auto& [tool, mode] : tools)
    s.screenshot.annotate_style_memory.set(
        tool, settings::ShotAnnotateToolPrefs::from_layer(
                  mode, vexil_app::overlay::OverlayLayer::for_mode(mode)));
  s.screenshot.annotate_style_memory.watermark = vexil_app::shot_watermark::ShotWatermark{};
  s.screenshot.annotate_style_memory.watermark->text = "© Glimmet";
  return s;
}

struct Fixture {
  Fixture() {
    dir = stdfs::temp_directory_path() / ("vexil-settings-bench-" + std::to_string(::getpid()));
    stdfs::create_directories(dir);
    file = dir / "settings.json";
    record = full_record();
    if (!record.save_to(file).ok()) std::abort();
    text = settings::write_settings_json(record).value();
  }
  ~Fixture() { stdfs::remove_all(dir); }
  stdfs::path dir, file;
  settings::Settings record;
  std::string text;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SettingsLoadAndSave(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    settings::Settings s = settings::Settings::load_from(f.file);
    if (!s.save_to(f.file).ok()) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_SettingsLoadAndSave)->Unit(benchmark::kMicrosecond);

void BM_SettingsLoad(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(settings::Settings::load_from(f.file));
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond);

void BM_SettingsSave(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    if (!f.record.save_to(f.file).ok()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);

// The save's floor: the same bytes through the atomic write alone (temporary file, fsync, rename).
void BM_AtomicWriteOfTheSameBytes(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    if (!vexil_core::fs::write_file_atomic(f.file, std::string_view(f.text), 0600).ok())
      state.SkipWithError("write failed");
}
BENCHMARK(BM_AtomicWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// The same write in a folder beside `state.range(0)` other files (a screenshot folder holding the
// history): after each write the folder is searched for temporary files of killed writers.
void BM_AtomicWriteBesideOtherFiles(benchmark::State& state) {
  Fixture& f = fixture();
  settings::testing::TempDir dir;
  for (int64_t i = 0; i < state.range(0); ++i)
    settings::testing::write_text(dir / ("Glimmet-" + std::to_string(i) + ".png"), "png");
  const stdfs::path file = dir / "settings.json";
  for (auto _ : state)
    if (!vexil_core::fs::write_file_atomic(file, std::string_view(f.text), 0600).ok())
      state.SkipWithError("write failed");
}
BENCHMARK(BM_AtomicWriteBesideOtherFiles)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// In memory: the strict read with migration and repairs, and the writer.
void BM_SettingsReadAndWriteText(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto s = settings::read_settings_json(f.text);
    benchmark::DoNotOptimize(settings::write_settings_json(*s));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_SettingsReadAndWriteText)->Unit(benchmark::kMicrosecond);

// Reference: nlohmann-json parses the same text into its tree and dumps it with a two-space
// indent (no records, no checks).
void BM_NlohmannParseAndDump(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto tree = nlohmann::ordered_json::parse(f.text);
    benchmark::DoNotOptimize(tree.dump(2));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_NlohmannParseAndDump)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
