#include "vexil_capture/permissions.h"

#include <gtest/gtest.h>

#include "vexil_core/testing/log_capture.h"

namespace vexil_capture::permissions {
namespace {

constexpr auto G = PermissionState::Granted;
constexpr auto D = PermissionState::Denied;
constexpr auto N = PermissionState::NotDetermined;

TEST(Permissions, StatusFromTheSystemsAnswers) {
  const struct {
    const char* name;
    Answers answers;
    PermissionStatus status;
  } cases[] = {
      {"no X display", {false, std::nullopt, false, N, N}, {N, N, N, N}},
      {"X without XInput 2", {true, std::nullopt, false, N, N}, {G, N, N, N}},
      {"X with XInput 2", {true, std::nullopt, true, G, G}, {G, G, G, G}},
      // The server answers but the content fetch fails: only the full probe notices.
      {"fetch failed", {true, false, true, N, N}, {N, N, N, G}},
      {"fetch succeeded", {true, true, true, N, N}, {G, N, N, G}},
      {"denied microphone, camera never asked", {true, std::nullopt, true, D, N}, {G, D, N, G}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status_from(c.answers), c.status);
  }
}

TEST(Permissions, MicrophoneAndCameraStates) {
  EXPECT_EQ(microphone_state_from(PulseAnswer::HasInputSource), G);
  EXPECT_EQ(microphone_state_from(PulseAnswer::AccessDenied), D);
  EXPECT_EQ(microphone_state_from(PulseAnswer::NoInputSource), N);
  EXPECT_EQ(microphone_state_from(PulseAnswer::NoServer), N);
  EXPECT_EQ(camera_state_from({}), N);
  EXPECT_EQ(camera_state_from({false, true}), G);
  EXPECT_EQ(camera_state_from({false, false}), D);
}

TEST(Permissions, RequestsOnlyLog) {
  vexil_core::testing::start_log_capture();
  request(static_cast<PermissionKind>(7));  // a kind without a name asks for input monitoring
  request(PermissionKind::Microphone);
  open_input_monitoring_settings();
  EXPECT_EQ(vexil_core::testing::captured_log(),
            (std::vector<std::string>{
                "permission request for input monitoring: X11 has no permission prompt",
                "permission request for microphone: X11 has no permission prompt",
                "input monitoring settings: X11 has no settings pane"}));
}

}  // namespace
}  // namespace vexil_capture::permissions
