// Test helpers of the settings store: a private temporary folder, environment overrides and a
// settings record with every optional value set.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::settings::testing {

// A fresh folder under the system's temporary folder, removed again with the object.
class TempDir : public vexil_core::testing::TempDir {
 public:
  TempDir() : vexil_core::testing::TempDir("settings") {}
};

using vexil_core::testing::ScopedEnv;

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);
// The permission bits of a file or folder.
unsigned mode_of(const std::filesystem::path& p);

// A record in which every optional value is set and every section differs from its defaults.
Settings full_settings();

}  // namespace vexil_app::settings::testing
