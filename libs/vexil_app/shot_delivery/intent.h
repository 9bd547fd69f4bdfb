// How the next shot is delivered in place of the after-capture settings: a link, a menu item or a
// picker key chooses one; Default leaves it to the settings.
#pragma once

#include <cstdint>

namespace vexil_app::shot_delivery {

enum class ShotIntent : uint8_t { Copy = 0, Save = 1, Annotate = 2, Pin = 3, Default = 4 };

}  // namespace vexil_app::shot_delivery
