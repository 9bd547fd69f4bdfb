// The shortcut tables, transcription and AI chat sections of settings.json. Shortcuts are texts
// per action; an empty text means the action has no shortcut. API keys are stored as plain text.
#pragma once

#include <optional>
#include <string>

#include "vexil_app/settings/enums.h"

namespace vexil_app::settings {

// The default of the editor's "palette" binding: "cmd-shift-p".
std::string default_shortcut_palette();

// "recording" inside "shortcuts": in-app bindings of the recording controls.
struct RecordingShortcuts {
  std::string start = "cmd-r";
  std::string stop = "cmd-shift-r";
  std::string pause = "ctrl-shift-p";
  std::string cancel = "cmd-shift-backspace";
  std::string restart = "cmd-shift-n";
  std::string hide = "cmd-h";
  std::string settings = "cmd-,";
  std::string new_recording = "cmd-n";

  static RecordingShortcuts default_() { return {}; }
  friend bool operator==(const RecordingShortcuts&, const RecordingShortcuts&) = default;
};

// "editing" inside "shortcuts": in-app bindings of the recording editor.
struct EditingShortcuts {
  std::string play = "space";
  std::string prev_frame = "left";
  std::string next_frame = "right";
  std::string split = "cmd-2";
  std::string split_before = "cmd-1";
  std::string split_after = "cmd-3";
  std::string undo = "cmd-z";
  std::string redo = "cmd-shift-z";
  std::string fit = "0";
  std::string actual_size = "1";
  std::string export_ = "cmd-e";  // stored as "export"
  std::string palette = default_shortcut_palette();

  static EditingShortcuts default_() { return {}; }
  friend bool operator==(const EditingShortcuts&, const EditingShortcuts&) = default;
};

// "screenshot" inside "shortcuts": global hotkeys ("shift-cmd-4", "double-cmd", ...).
struct ScreenshotShortcuts {
  std::string area = "shift-cmd-4";
  std::string fullscreen = "shift-cmd-3";
  std::string window = "shift-cmd-5";
  std::string previous = "shift-cmd-6";
  std::string scrolling = "shift-alt-cmd-4";
  std::string ocr = "shift-cmd-2";
  std::string translate;
  std::string dwell_ocr_copy = "shift-c";
  std::string dwell_pin = "cmd-2";

  static ScreenshotShortcuts default_() { return {}; }
  friend bool operator==(const ScreenshotShortcuts&, const ScreenshotShortcuts&) = default;
};

// "shortcuts".
struct ShortcutSettings {
  RecordingShortcuts recording;
  EditingShortcuts editing;
  ScreenshotShortcuts screenshot;

  friend bool operator==(const ShortcutSettings&, const ShortcutSettings&) = default;
};

// "transcription".
struct TranscriptionSettings {
  TranscriptionProvider provider = TranscriptionProvider::Elevenlabs;
  std::string elevenlabs_api_key;
  WhisperModel whisper_model = WhisperModel::Base;
  std::optional<std::string> whisper_bin;
  std::optional<std::string> language;  // unset: automatic detection
  TranscriptionAudioTrack audio_track = TranscriptionAudioTrack::Mic;
  bool guided_setup_done = false;

  friend bool operator==(const TranscriptionSettings&, const TranscriptionSettings&) = default;
};

// "ai_chat".
struct AiChatSettings {
  AiProvider provider = AiProvider::Off;
  std::string api_key;
  std::string model;     // empty: the provider's default model
  std::string base_url;  // empty: the provider's own address

  friend bool operator==(const AiChatSettings&, const AiChatSettings&) = default;
};

}  // namespace vexil_app::settings
