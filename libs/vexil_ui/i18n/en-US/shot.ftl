# shot texts.
shot-menu-area = Capture Area
shot-menu-fullscreen = Capture Full Screen
shot-menu-window = Capture Window
shot-menu-previous = Capture Previous Area
shot-menu-scrolling = Scrolling Capture
shot-menu-ocr = Capture Text
shot-menu-history = Screenshot History
shot-failed = Screenshot failed
shot-text-copied = Text copied to clipboard
shot-ocr-empty = No text found
shot-pick-image = Open
shot-copied = Copied to clipboard
shot-saved = Saved
shot-timed-countdown = Capturing in {$secs}s · Esc to cancel
shot-picker-color-copied = Copied
shot-picker-color-hint = C to copy
