#include "vexil_icons/icons.h"

#include <array>

#include "vexil_core/panic.h"

namespace vexil_icons {
namespace {

constexpr std::array<IconSource, ICON_COUNT> SOURCES = {{
    {IconSet::Phosphor, "x", "icons/phosphor/x.svg"},
    {IconSet::Phosphor, "eye", "icons/phosphor/eye.svg"},
    {IconSet::Phosphor, "eye-slash", "icons/phosphor/eye-slash.svg"},
    {IconSet::Phosphor, "monitor", "icons/phosphor/monitor.svg"},
    {IconSet::Phosphor, "app-window", "icons/phosphor/app-window.svg"},
    {IconSet::Phosphor, "crop", "icons/phosphor/crop.svg"},
    {IconSet::Phosphor, "device-mobile", "icons/phosphor/device-mobile.svg"},
    {IconSet::Phosphor, "caret-down", "icons/phosphor/caret-down.svg"},
    {IconSet::Phosphor, "speaker-high", "icons/phosphor/speaker-high.svg"},
    {IconSet::Phosphor, "speaker-slash", "icons/phosphor/speaker-slash.svg"},
    {IconSet::Phosphor, "microphone", "icons/phosphor/microphone.svg"},
    {IconSet::Phosphor, "microphone-slash", "icons/phosphor/microphone-slash.svg"},
    {IconSet::Phosphor, "video-camera", "icons/phosphor/video-camera.svg"},
    {IconSet::Phosphor, "video-camera-slash", "icons/phosphor/video-camera-slash.svg"},
    {IconSet::Phosphor, "sliders-horizontal", "icons/phosphor/sliders-horizontal.svg"},
    {IconSet::Phosphor, "record", "icons/phosphor/record.svg"},
    {IconSet::Phosphor, "pause", "icons/phosphor/pause.svg"},
    {IconSet::Phosphor, "stop", "icons/phosphor/stop.svg"},
    {IconSet::Phosphor, "play", "icons/phosphor/play.svg"},
    {IconSet::Phosphor, "warning", "icons/phosphor/warning.svg"},
    {IconSet::Phosphor, "check", "icons/phosphor/check.svg"},
    {IconSet::Phosphor, "circle", "icons/phosphor/circle.svg"},
    {IconSet::Phosphor, "ellipse", "icons/phosphor/ellipse.svg"},
    {IconSet::Phosphor, "pencil-simple", "icons/phosphor/pencil-simple.svg"},
    {IconSet::Phosphor, "folder", "icons/phosphor/folder.svg"},
    {IconSet::Phosphor, "chat-circle", "icons/phosphor/chat-circle.svg"},
    {IconSet::Phosphor, "house", "icons/phosphor/house.svg"},
    {IconSet::Phosphor, "trash", "icons/phosphor/trash.svg"},
    {IconSet::Phosphor, "arrow-left", "icons/phosphor/arrow-left.svg"},
    {IconSet::Phosphor, "arrow-u-up-left", "icons/phosphor/arrow-u-up-left.svg"},
    {IconSet::Phosphor, "arrow-u-up-right", "icons/phosphor/arrow-u-up-right.svg"},
    {IconSet::Phosphor, "skip-back", "icons/phosphor/skip-back.svg"},
    {IconSet::Phosphor, "skip-forward", "icons/phosphor/skip-forward.svg"},
    {IconSet::Phosphor, "download-simple", "icons/phosphor/download-simple.svg"},
    {IconSet::Phosphor, "lock", "icons/phosphor/lock.svg"},
    {IconSet::Phosphor, "lock-open", "icons/phosphor/lock-open.svg"},
    {IconSet::Phosphor, "arrows-clockwise", "icons/phosphor/arrows-clockwise.svg"},
    {IconSet::Phosphor, "repeat", "icons/phosphor/repeat.svg"},
    {IconSet::Phosphor, "caret-left", "icons/phosphor/caret-left.svg"},
    {IconSet::Phosphor, "caret-right", "icons/phosphor/caret-right.svg"},
    {IconSet::Phosphor, "caret-up", "icons/phosphor/caret-up.svg"},
    {IconSet::Phosphor, "image", "icons/phosphor/image.svg"},
    {IconSet::Phosphor, "scan", "icons/phosphor/scan.svg"},
    {IconSet::Phosphor, "cursor", "icons/phosphor/cursor.svg"},
    {IconSet::Phosphor, "closed-captioning", "icons/phosphor/closed-captioning.svg"},
    {IconSet::Phosphor, "keyboard", "icons/phosphor/keyboard.svg"},
    {IconSet::Phosphor, "cursor-fill", "icons/phosphor/cursor-fill.svg"},
    {IconSet::Phosphor, "music-note", "icons/phosphor/music-note.svg"},
    {IconSet::Phosphor, "music-note-slash", "icons/phosphor/music-note-slash.svg"},
    {IconSet::Phosphor, "magnet", "icons/phosphor/magnet.svg"},
    {IconSet::Phosphor, "scissors", "icons/phosphor/scissors.svg"},
    {IconSet::Drawn, "brackets-dash-left", ""},
    {IconSet::Drawn, "brackets", ""},
    {IconSet::Drawn, "brackets-dash-right", ""},
    {IconSet::Drawn, "arrows-vertical", ""},
    {IconSet::Phosphor, "circle-half", "icons/phosphor/circle-half.svg"},
    {IconSet::Phosphor, "arrows-out-line-horizontal",
     "icons/phosphor/arrows-out-line-horizontal.svg"},
    {IconSet::Phosphor, "film-strip", "icons/phosphor/film-strip.svg"},
    {IconSet::Phosphor, "magnifying-glass", "icons/phosphor/magnifying-glass.svg"},
    {IconSet::Phosphor, "lightning", "icons/phosphor/lightning.svg"},
    {IconSet::Phosphor, "crosshair", "icons/phosphor/crosshair.svg"},
    {IconSet::Phosphor, "hand", "icons/phosphor/hand.svg"},
    {IconSet::Phosphor, "plus", "icons/phosphor/plus.svg"},
    {IconSet::Phosphor, "gear", "icons/phosphor/gear.svg"},
    {IconSet::Phosphor, "compass", "icons/phosphor/compass.svg"},
    {IconSet::Phosphor, "upload-simple", "icons/phosphor/upload-simple.svg"},
    {IconSet::Phosphor, "dots-three", "icons/phosphor/dots-three.svg"},
    {IconSet::Phosphor, "list", "icons/phosphor/list.svg"},
    {IconSet::Phosphor, "star", "icons/phosphor/star.svg"},
    {IconSet::Phosphor, "arrow-clockwise", "icons/phosphor/arrow-clockwise.svg"},
    {IconSet::Phosphor, "corners-out", "icons/phosphor/corners-out.svg"},
    {IconSet::Phosphor, "arrows-out-line-vertical", "icons/phosphor/arrows-out-line-vertical.svg"},
    {IconSet::Phosphor, "gradient", "icons/phosphor/gradient.svg"},
    {IconSet::Phosphor, "stack", "icons/phosphor/stack.svg"},
    {IconSet::Phosphor, "sort-ascending", "icons/phosphor/sort-ascending.svg"},
    {IconSet::Phosphor, "sidebar", "icons/phosphor/sidebar.svg"},
    {IconSet::Remix, "rounded-corner", "icons/remix/rounded-corner.svg"},
    {IconSet::Remix, "shadow-line", "icons/remix/shadow-line.svg"},
    {IconSet::Drawn, "blur", ""},
    {IconSet::Phosphor, "drop", "icons/phosphor/drop.svg"},
    {IconSet::Phosphor, "flag", "icons/phosphor/flag.svg"},
    {IconSet::Phosphor, "arrow-up-right", "icons/phosphor/arrow-up-right.svg"},
    {IconSet::Phosphor, "square", "icons/phosphor/square.svg"},
    {IconSet::Phosphor, "bounding-box", "icons/phosphor/bounding-box.svg"},
    {IconSet::Phosphor, "hexagon", "icons/phosphor/hexagon.svg"},
    {IconSet::Phosphor, "squares-four", "icons/phosphor/squares-four.svg"},
    {IconSet::Phosphor, "text-t", "icons/phosphor/text-t.svg"},
    {IconSet::Phosphor, "highlighter", "icons/phosphor/highlighter.svg"},
    {IconSet::Phosphor, "number-circle-one", "icons/phosphor/number-circle-one.svg"},
    {IconSet::Phosphor, "smiley", "icons/phosphor/smiley.svg"},
    {IconSet::Phosphor, "users", "icons/phosphor/users.svg"},
    {IconSet::Phosphor, "sparkle", "icons/phosphor/sparkle.svg"},
    {IconSet::Phosphor, "waveform", "icons/phosphor/waveform.svg"},
    {IconSet::Phosphor, "cursor-text", "icons/phosphor/cursor-text.svg"},
    {IconSet::Phosphor, "hand-pointing", "icons/phosphor/hand-pointing.svg"},
    {IconSet::Phosphor, "hand-grabbing", "icons/phosphor/hand-grabbing.svg"},
    {IconSet::Phosphor, "copy", "icons/phosphor/copy.svg"},
    {IconSet::Phosphor, "magic-wand", "icons/phosphor/magic-wand.svg"},
    {IconSet::Phosphor, "camera", "icons/phosphor/camera.svg"},
    {IconSet::Phosphor, "cube", "icons/phosphor/cube.svg"},
    {IconSet::Phosphor, "clock", "icons/phosphor/clock.svg"},
    {IconSet::Phosphor, "arrow-down", "icons/phosphor/arrow-down.svg"},
    {IconSet::Phosphor, "push-pin", "icons/phosphor/push-pin.svg"},
    {IconSet::Phosphor, "flashlight", "icons/phosphor/flashlight.svg"},
    {IconSet::Phosphor, "share", "icons/phosphor/share.svg"},
    {IconSet::Phosphor, "align-left", "icons/phosphor/align-left.svg"},
    {IconSet::Phosphor, "align-center-horizontal", "icons/phosphor/align-center-horizontal.svg"},
    {IconSet::Phosphor, "align-right", "icons/phosphor/align-right.svg"},
    {IconSet::Phosphor, "align-top", "icons/phosphor/align-top.svg"},
    {IconSet::Phosphor, "align-center-vertical", "icons/phosphor/align-center-vertical.svg"},
    {IconSet::Phosphor, "align-bottom", "icons/phosphor/align-bottom.svg"},
    {IconSet::Phosphor, "square-split-horizontal", "icons/phosphor/square-split-horizontal.svg"},
    {IconSet::Phosphor, "square-split-vertical", "icons/phosphor/square-split-vertical.svg"},
    {IconSet::Phosphor, "globe", "icons/phosphor/globe.svg"},
    {IconSet::Phosphor, "stamp", "icons/phosphor/stamp.svg"},
    {IconSet::Phosphor, "magnifying-glass", "icons/phosphor/magnifying-glass.svg"},
    {IconSet::Phosphor, "device-tablet", "icons/phosphor/device-tablet.svg"},
    {IconSet::Phosphor, "android-logo", "icons/phosphor/android-logo.svg"},
    {IconSet::Phosphor, "laptop", "icons/phosphor/laptop.svg"},
    {IconSet::Phosphor, "selection-plus", "icons/phosphor/selection-plus.svg"},
    {IconSet::Phosphor, "video-camera", "icons/phosphor/video-camera.svg"},
    {IconSet::Phosphor, "video-camera-slash", "icons/phosphor/video-camera-slash.svg"},
}};

}  // namespace

IconSource source(Icon icon) {
  const auto index = static_cast<std::size_t>(icon);
  if (index >= ICON_COUNT) VEXIL_PANIC("icon out of range");
  return SOURCES[index];
}

Icon icon_at(std::size_t index) {
  if (index >= ICON_COUNT) VEXIL_PANIC("icon index out of range");
  return static_cast<Icon>(index);
}

std::optional<Icon> icon_named(std::string_view name) {
  for (std::size_t i = 0; i < ICON_COUNT; ++i)
    if (source(icon_at(i)).name == name) return icon_at(i);
  return std::nullopt;
}

}  // namespace vexil_icons
