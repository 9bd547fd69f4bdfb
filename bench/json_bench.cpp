// Writing and text-path reading of a package-like document with 1,000 annotation layers, beside
// nlohmann-json's dump and parse of the same document in the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "vexil_core/json/json.h"

namespace bench {

enum class Mode { Arrow, Box, Text, Pen, Step };
VEXIL_JSON_ENUM_TABLE(Mode, "arrow", "box", "text", "pen", "step")
enum class Stroke { Solid, Dashed, Dotted };
VEXIL_JSON_ENUM_TABLE(Stroke, "solid", "dashed", "dotted")

// A stand-in with the shape of a stored layer: pairs, floats, colours, optional numbers, text and
// a point list.
struct Layer {
  std::pair<float, float> center{0.5f, 0.5f};
  float width = 0.2f, height = 0.1f, rotation = 0, opacity = 0.55f, stroke_width = 8, size = 0.36f,
        round = 0.16f;
  std::string color = "#EF4444";
  Stroke stroke_style = Stroke::Solid;
  bool both_ends = false;
  uint8_t sides = 6;
  std::optional<float> blur_radius;
  std::optional<float> text_size;
  std::string text;
  std::string font;
  std::vector<std::pair<float, float>> points;
};
constexpr auto json_record(vexil_core::json::Tag<Layer>) {
  using namespace vexil_core::json;
  using L = Layer;
  return record<L>("Layer", field("center", &L::center), field("width", &L::width),
                   field("height", &L::height), field("rotation", &L::rotation),
                   field("opacity", &L::opacity), field("stroke_width", &L::stroke_width),
                   field("size", &L::size), field("round", &L::round), field("color", &L::color),
                   field("stroke_style", &L::stroke_style), field("both_ends", &L::both_ends),
                   field("sides", &L::sides), field("blur_radius", &L::blur_radius),
                   field("text_size", &L::text_size), field("text", &L::text),
                   field("font", &L::font).skip_if(is_empty),
                   field("points", &L::points).skip_if(is_empty));
}

struct Element {
  uint32_t id = 0;
  Mode mode = Mode::Arrow;
  std::optional<uint32_t> group;
  Layer layer;
};
constexpr auto json_record(vexil_core::json::Tag<Element>) {
  using namespace vexil_core::json;
  return record<Element>("Element", field("id", &Element::id), field("mode", &Element::mode),
                         field("group", &Element::group).skip_if(is_absent),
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
  return record<Project>("Project", field("version", &Project::version),
                         field("name", &Project::name), field("size", &Project::size),
                         field("elements", &Project::elements));
}

Project make_project() {
  Project p;
  p.name = "Glimmet 2026-12-14 09.30.00";
  for (uint32_t i = 0; i < 1000; ++i) {
    Element e;
    e.id = i;
    e.mode = static_cast<Mode>(i % 5);
    if (i % 3 == 0) e.group = i / 3;
    Layer& l = e.layer;
    l.center = {0.001f * static_cast<float>(i), 1.0f - 0.0007f * static_cast<float>(i)};
    l.width = 0.013f * static_cast<float>(i % 77);
    l.rotation = static_cast<float>(i % 360) - 180.0f;
    l.stroke_style = static_cast<Stroke>(i % 3);
    if (e.mode == Mode::Text) {
      l.text = "Label number " + std::to_string(i) + " with \"quotes\" and é";
      l.text_size = 24.5f;
      l.font = "DejaVu Sans";
    }
    if (e.mode == Mode::Pen)
      for (int k = 0; k < 20; ++k)
        l.points.push_back({0.01f * static_cast<float>(k), 0.37f + 0.003f * static_cast<float>(k)});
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
