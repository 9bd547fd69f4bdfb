// Writing and text-path reading of a package-like document with 1,000 stored annotation layers,
// beside nlohmann-json's dump and parse of the same document in the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "vexil_app/overlay/wire.h"
#include "vexil_core/json/json.h"

namespace bench {

namespace overlay = vexil_app::overlay;

// A package-shaped document: elements pairing a layer's kind with its stored form.
struct Element {
  overlay::OverlayMode mode = overlay::OverlayMode::arrow;
  std::optional<uint32_t> group;
  overlay::OverlayLayerWire layer;
};
constexpr auto json_record(vexil_core::json::Tag<Element>) {
  using namespace vexil_core::json;
  return record<Element>("ShotLayer", field("mode", &Element::mode),
                         field("group", &Element::group).skip_if(is_absent<uint32_t>),
                         field("layer", &Element::layer));
}

struct Project {
  uint32_t version = 3;
  std::string name;
  std::pair<uint32_t, uint32_t> size{2880, 1800};
  std::vector<Element> elements;
};
constexpr auto json_record(vexil_core::json::Tag<Project>) {
  using namespace vexil_core::json;
  return record<Project>("ShotPackageProject", field("version", &Project::version),
                         field("name", &Project::name), field("size", &Project::size),
                         field("elements", &Project::elements));
}

Project make_project() {
  Project p;
  p.name = "Glimmet 2026-12-14 09.30.00";
  for (uint32_t i = 0; i < 1000; ++i) {
    Element e;
    e.mode = static_cast<overlay::OverlayMode>(i % 13);
    if (i % 3 == 0) e.group = i / 3;
    overlay::OverlayLayer layer = overlay::OverlayLayer::for_mode(e.mode);
    layer.center = {0.001f * static_cast<float>(i), 1.0f - 0.0007f * static_cast<float>(i)};
    layer.rotate = static_cast<float>(i % 360) - 180.0f;
    overlay::OverlayLayerWire wire(layer);
    if (e.mode == overlay::OverlayMode::text) {
      wire.text = "Label number " + std::to_string(i) + " with \"quotes\" and \u00e9";
      wire.text_size = 24.5f;
      wire.font = "DejaVu Sans";
    }
    if (e.mode == overlay::OverlayMode::pen)
      for (int k = 0; k < 20; ++k)
        wire.points.push_back(
            {0.01f * static_cast<float>(k), 0.37f + 0.003f * static_cast<float>(k)});
    e.layer = std::move(wire);
    p.elements.push_back(std::move(e));
  }
  return p;
}

const Project& project() {
  static const Project p = make_project();
  return p;
}
const std::string& text() {
  static const std::string t = vexil_core::json::to_json(project()).value();
  return t;
}
const nlohmann::ordered_json& tree() {
  static const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text());
  return j;
}

void BM_Write_Ours(benchmark::State& state) {
  for (auto _ : state) {
    auto out = vexil_core::json::to_json(project());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Write_Ours);

void BM_Write_NlohmannDump(benchmark::State& state) {
  for (auto _ : state) {
    auto out = tree().dump(2);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Write_NlohmannDump);

void BM_Read_OursTextPath(benchmark::State& state) {
  for (auto _ : state) {
    auto p = vexil_core::json::from_json<Project>(text());
    if (!p.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Read_OursTextPath);

void BM_Read_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    auto j = nlohmann::ordered_json::parse(text());
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Read_NlohmannParse);

void BM_Read_OursValueTree(benchmark::State& state) {
  for (auto _ : state) {
    auto v = vexil_core::json::parse_value(text());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_Read_OursValueTree);

}  // namespace bench

BENCHMARK_MAIN();
