# Errors shown to the user.

error-area-min = Selection must be at least { $width }×{ $height }
error-bluetooth-mic = The default microphone is Bluetooth, so levels may be low. Use a wired mic or speak closer.
error-camera-for-ios = Recording an iPhone or iPad needs Camera access
error-disk-critical = Storage is critically low (about { $free } left · ~{ $minutes } min of recording). Recording may fail or stop.
error-disk-low = Storage is running low (about { $free } left · ~{ $minutes } min of recording). Finish soon or free up disk space.
error-disk-not-enough = Not enough free space to record: about { $size } needed, { $free } free. Free up disk space or choose another recordings folder.
error-link-refused = A Glimmet link was not opened: it is not one Glimmet can read.
error-display-missing = Nothing was captured: the link names a display that is not connected.
error-logo-decode = Could not decode logo.png
error-recording-disk-full = The disk is full, so the recording was stopped. Everything recorded up to then was saved.
error-recording-no-screen = The recording could not start: the X server did not show the screen. Run Glimmet inside your X11 desktop session, then try again.
error-recording-no-system-audio = System audio could not be captured, so this recording has none. The other tracks were saved.
error-recording-start-failed = The recording could not start: { $error }
error-recording-write-failed = The recording could not be written ({ $error }), so it was stopped. Everything recorded up to then was saved.
error-recover-failed = Recovery failed: { $error }
error-reveal-path-copied = No file manager opened the folder. Its path was copied: { $path }
error-select-a-track = Turn on at least one of screen, microphone, camera or system audio
error-select-area = Select an area to record first
error-select-ios = Connect and choose an iPhone or iPad first
error-select-target = Choose what to record first
error-select-window = Select a window to record first
