#pragma once

// Where the manager reads its catalogue files from: the compiled-in ones, or files a test put
// in their place.

#include <span>

#include "vexil_core/embedded.h"

namespace vexil_ui::i18n {

// The compiled-in files "en-US/<resource>.ftl" and "zh-CN/<resource>.ftl" (generated).
std::span<const vexil_core::EmbeddedFile> embedded_catalogues();

// For tests: the manager reads `files` in place of the compiled-in catalogues until this is
// called with an empty span. Every thread rebuilds its catalogues at its next lookup. `files`
// must outlive their use.
void replace_catalogues_for_testing(std::span<const vexil_core::EmbeddedFile> files);

}  // namespace vexil_ui::i18n
