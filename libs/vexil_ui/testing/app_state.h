#pragma once

#include <memory>

#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_ui/app_context.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::testing {

// An application context whose AppState works over temporary configuration and data folders with
// fixed system answers; the test hands it (or its state) to the code it drives.
class ScopedAppState {
 public:
  ScopedAppState();
  // With other system answers (`fixed_services()` changed).
  explicit ScopedAppState(state::StateServices services);
  static state::StateServices fixed_services();
  ~ScopedAppState();
  ScopedAppState(const ScopedAppState&) = delete;
  ScopedAppState& operator=(const ScopedAppState&) = delete;

  state::AppState& operator*() { return context_->state(); }
  state::AppState* operator->() { return &context_->state(); }
  AppContext& context() { return *context_; }

 private:
  vexil_app::settings::testing::TempDir dir_;
  vexil_app::settings::testing::ScopedEnv config_home_;
  // Editors keep their work under the data folder: a test's stays in its own.
  vexil_app::settings::testing::ScopedEnv data_home_;
  std::unique_ptr<AppContext> context_;
};

}  // namespace vexil_ui::testing
