# The permissions window.

perm-allowed = Allowed
perm-camera = Camera
perm-camera-desc = Show yourself in a picture-in-picture while you record
perm-camera-path = System Settings → Privacy & Security → Camera
perm-check-app = Check “{ $app_name }” in the list
perm-get-started = Get Started
perm-grant-hint = After you choose Grant Access, check “{ $app_name }” in the list that opens
perm-input-desc = Record clicks and key presses for auto zoom. You can still record without this, but zoom won’t have those events.
perm-input-monitoring = Keyboard and mouse
perm-input-path = System Settings → Privacy & Security → Input Monitoring
perm-intro = Glimmet needs these permissions to work. Grant keyboard and mouse access before you record, or manage them later in Settings.
perm-mic-desc = Record your voice along with the screen
perm-mic-path = System Settings → Privacy & Security → Microphone
perm-microphone = Microphone
perm-not-detected = Access not detected. Try again.
perm-screen = Screen Recording
perm-screen-audio-desc = Capture the screen and product audio in your demo
perm-screen-audio-title = Screen Recording and System Audio
perm-screen-path = System Settings → Privacy & Security → Screen Recording
perm-screen-required = Screen Recording access is required
