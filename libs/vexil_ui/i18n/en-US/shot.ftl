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
shot-clipboard-no-image = No image on the clipboard
shot-package-open-failed = Could not open the screenshot package
