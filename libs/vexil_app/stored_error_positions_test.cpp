// Read errors of the text path point at the character where the error was found (line and
// column from 1), for every reader of a stored file: the history, a stored layer, the desktop
// stage record and an event line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vexil_app/overlay/wire.h"
#include "vexil_app/project/capture_event.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_core/json/json.h"

namespace vexil_app {
namespace {

using vexil_core::json::ReadError;
using Reader = std::function<std::optional<ReadError>(std::string_view)>;

template <class F>
Reader reader_of(F read) {
  return [read](std::string_view text) -> std::optional<ReadError> {
    auto r = read(text);
    if (r.ok()) return std::nullopt;
    return r.error();
  };
}

TEST(StoredErrorPositions, ColumnOfTheCharacterWhereTheErrorWasFound) {
  const Reader history = reader_of(screenshot::ScreenshotLibrary::parse);
  const Reader layer = reader_of(vexil_core::json::from_json<overlay::OverlayLayerWire>);
  const Reader stage = reader_of(recording_stage::StageGlimshot::parse);
  const Reader event = reader_of(project::capture_event_from_json_line);
  struct Case {
    const Reader* read;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      // An enumeration object with a second key: at the comma, also after a blank.
      {&layer, R"({"shape": {"circle": null, "text": null}})",
       "expected value at line 1 column 26"},
      {&layer, R"({"shape": {"circle": null , "text": null}})",
       "expected value at line 1 column 27"},
      {&history,
       "[\n  {\"path\": \"a\", \"created_unix\": 1, \"width\": 1, \"height\": 1, \"mode\": "
       "{\"area\": null, \"window\": null}}\n]",
       "expected value at line 2 column 82"},
      {&history,
       "[\n  {\"path\": \"a\", \"created_unix\": 1, \"width\": 1, \"height\": 1, \"mode\": "
       "{\"area\": null\t, \"window\": null}}\n]",
       "expected value at line 2 column 83"},
      // A value of the wrong kind opening with a bracket: at the bracket, also at a line start.
      {&history, "{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {&history, "\n{\n}", "invalid type: map, expected a sequence at line 2 column 1"},
      {&history, R"([{"path": "a", "created_unix": {}}])",
       "invalid type: map, expected u64 at line 1 column 32"},
      {&history, "[{\"path\":\n[\"a\"]}]",
       "invalid type: sequence, expected path string at line 2 column 1"},
      {&layer, "{\"center\":\n{\"x\": 1}}",
       "invalid type: map, expected a tuple of size 2 at line 2 column 1"},
      {&stage, R"({"dock": {"previous_autohide": [true]}})",
       "invalid type: sequence, expected a boolean at line 1 column 32"},
      {&event, R"({"type": [1]})",
       "invalid type: sequence, expected variant identifier at line 1 column 10"},
      // Other values keep their place: the last character of the value read.
      {&history, R"([{"path": 7}])",
       "invalid type: integer `7`, expected path string at line 1 column 11"},
  };
  for (const Case& c : cases) {
    std::optional<ReadError> error = (*c.read)(c.text);
    EXPECT_EQ(error ? error->to_string() : "no error", c.error) << c.text;
  }
}

}  // namespace
}  // namespace vexil_app
