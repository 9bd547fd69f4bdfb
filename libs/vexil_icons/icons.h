#pragma once

// The icons of the program's windows, tool bars and menus. Most are SVG documents held in the
// program (icons/phosphor/, 256-unit view box; icons/remix/, 24-unit view box; all drawn in
// currentColor); five are drawn as paths when painted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexil_icons {
namespace kind {

// The catalogue order is fixed: code that keeps an optional icon in one byte stores these
// numbers and NO_ICON.
enum class Icon : std::uint8_t {
  X = 0,
  Eye = 1,
  EyeSlash = 2,
  Monitor = 3,
  AppWindow = 4,
  Crop = 5,
  DeviceMobile = 6,
  CaretDown = 7,
  SpeakerHigh = 8,
  SpeakerSlash = 9,
  Microphone = 10,
  MicrophoneSlash = 11,
  VideoCamera = 12,
  VideoCameraSlash = 13,
  SlidersHorizontal = 14,
  Record = 15,
  Pause = 16,
  Stop = 17,
  Play = 18,
  Warning = 19,
  Check = 20,
  Circle = 21,
  Ellipse = 22,
  PencilSimple = 23,
  Folder = 24,
  ChatCircle = 25,
  House = 26,
  Trash = 27,
  ArrowLeft = 28,
  ArrowUUpLeft = 29,
  ArrowUUpRight = 30,
  SkipBack = 31,
  SkipForward = 32,
  DownloadSimple = 33,
  Lock = 34,
  LockOpen = 35,
  ArrowsClockwise = 36,
  Repeat = 37,
  CaretLeft = 38,
  CaretRight = 39,
  CaretUp = 40,
  Image = 41,
  Scan = 42,
  Cursor = 43,
  ClosedCaptioning = 44,
  Keyboard = 45,
  CursorFill = 46,
  MusicNote = 47,
  MusicNoteSlash = 48,
  Magnet = 49,
  Scissors = 50,
  BracketsDashLeft = 51,
  Brackets = 52,
  BracketsDashRight = 53,
  ArrowsVertical = 54,
  CircleHalf = 55,
  ArrowsOutLineHorizontal = 56,
  FilmStrip = 57,
  MagnifyingGlass = 58,
  Lightning = 59,
  Crosshair = 60,
  Hand = 61,
  Plus = 62,
  Gear = 63,
  Compass = 64,
  UploadSimple = 65,
  DotsThree = 66,
  List = 67,
  Star = 68,
  ArrowClockwise = 69,
  CornersOut = 70,
  ArrowsOutLineVertical = 71,
  Gradient = 72,
  Stack = 73,
  SortAscending = 74,
  Sidebar = 75,
  RoundedCorner = 76,
  ShadowLine = 77,
  Blur = 78,
  Drop = 79,
  Flag = 80,
  ArrowUpRight = 81,
  Square = 82,
  BoundingBox = 83,
  Hexagon = 84,
  SquaresFour = 85,
  TextT = 86,
  Highlighter = 87,
  NumberCircleOne = 88,
  Smiley = 89,
  Users = 90,
  Sparkle = 91,
  Waveform = 92,
  CursorText = 93,
  HandPointing = 94,
  HandGrabbing = 95,
  Copy = 96,
  MagicWand = 97,
  Camera = 98,
  Cube = 99,
  Clock = 100,
  ArrowDown = 101,
  PushPin = 102,
  Flashlight = 103,
  Share = 104,
  AlignLeft = 105,
  AlignCenterHorizontal = 106,
  AlignRight = 107,
  AlignTop = 108,
  AlignCenterVertical = 109,
  AlignBottom = 110,
  SquareSplitHorizontal = 111,
  SquareSplitVertical = 112,
  Globe = 113,
  Stamp = 114,
  MagnifierTool = 115,
  DeviceTablet = 116,
  AndroidLogo = 117,
  Laptop = 118,
  SelectionPlus = 119,
  CameraTool = 120,
  CameraSlashTool = 121,
};

}  // namespace kind

using kind::Icon;

inline constexpr std::size_t ICON_COUNT = 122;
inline constexpr std::uint8_t NO_ICON = 122;

enum class IconSet { Phosphor, Remix, Drawn };

struct IconSource {
  IconSet set = IconSet::Drawn;
  std::string_view name;        // "magnifying-glass"
  std::string_view asset_path;  // "icons/phosphor/magnifying-glass.svg"; empty when drawn
};

// Where an icon comes from.
IconSource source(Icon icon);

// Every icon in catalogue order, for tables and tests.
Icon icon_at(std::size_t index);

// The icon of a name ("magnifying-glass"), compared exactly; none for an unknown name.
std::optional<Icon> icon_named(std::string_view name);

}  // namespace vexil_icons
