#include "vexil_app/shot_package/background_enums.h"

#include "vexil_core/json/enum_table.h"

namespace vexil_app::shot_package {

VEXIL_JSON_ENUM_TABLE(BackgroundFill, "solid", "gradient", "wallpaper", "image", "transparent",
                      "blur")

VEXIL_JSON_ENUM_TABLE(BackgroundAspect, "original", "widescreen", "portrait", "square", "classic",
                      "tall", "four_five")

VEXIL_JSON_ENUM_TABLE(BackgroundAlign, "top_left", "top_center", "top_right", "middle_left",
                      "center", "middle_right", "bottom_left", "bottom_center", "bottom_right")

VEXIL_JSON_ENUM_TABLE(BackgroundFrame, "none", "mac_window", "iphone", "ipad", "chrome", "safari")

VEXIL_JSON_ENUM_TABLE(WallpaperPack, "star", "macos", "spring", "sunset", "radial", "unsplash")

VEXIL_JSON_ENUM_TABLE(BackgroundImageFit, "cover", "contain")

VEXIL_JSON_ENUM_TABLE(GradientSpread, "linear", "radial")

}  // namespace vexil_app::shot_package
