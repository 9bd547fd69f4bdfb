// The actions of the dwell menu by kind, and the letters that run them while a menu is open. They
// sit here, below the windows, because the picker watch hands the letters and chords it catches to
// the open pickers, the area picker's menu and the window picker's alike.
#pragma once

#include <cstdint>
#include <optional>

namespace vexil_ui::windows::dwell_kinds {

// kNone only comes from key lookups and the gaps of the menu's panel.
enum class DwellKind : uint8_t {
  kCaptureDefault,
  kCaptureAnnotate,
  kTimedCapture,
  kDelayPage,
  kSetDelay,
  kApplyDefaultFixed,
  kFixedPage,
  kClearDefaultFixed,
  kApplyFixedPreset,
  kOpenFixedEditor,
  kOpenFixedManager,
  kScrollCapture,
  kToggleScrollAxis,
  kRecognizeText,
  kRecognizeRemote,
  kRecognizeTable,
  kRecognizeMath,
  kRecognizeChem,
  kTranslateConfigured,
  kTranslatePage,
  kTranslateInto,
  kMainPage,
  kScanQr,
  kCopyText,
  kCapturePin,
  kNone,
};

// The letter map of an open menu (lower case): a annotate, c capture, d timed, f the default
// fixed size, l translate, q QR code, s scrolling, t text; none for other letters.
constexpr std::optional<DwellKind> dwell_kind_for_letter(char32_t letter) {
  switch (letter) {
    case U'a':
      return DwellKind::kCaptureAnnotate;
    case U'c':
      return DwellKind::kCaptureDefault;
    case U'd':
      return DwellKind::kTimedCapture;
    case U'f':
      return DwellKind::kApplyDefaultFixed;
    case U'l':
      return DwellKind::kTranslateConfigured;
    case U'q':
      return DwellKind::kScanQr;
    case U's':
      return DwellKind::kScrollCapture;
    case U't':
      return DwellKind::kRecognizeText;
    default:
      return std::nullopt;
  }
}

// The kinds a page other than the main one takes: those that keep the menu open, and the
// translation that needs no row.
constexpr bool works_in_sub_page(DwellKind kind) {
  switch (kind) {
    case DwellKind::kDelayPage:
    case DwellKind::kSetDelay:
    case DwellKind::kFixedPage:
    case DwellKind::kClearDefaultFixed:
    case DwellKind::kApplyFixedPreset:
    case DwellKind::kOpenFixedEditor:
    case DwellKind::kOpenFixedManager:
    case DwellKind::kToggleScrollAxis:
    case DwellKind::kTranslateConfigured:
    case DwellKind::kTranslatePage:
    case DwellKind::kTranslateInto:
    case DwellKind::kMainPage:
      return true;
    default:
      return false;
  }
}

}  // namespace vexil_ui::windows::dwell_kinds
