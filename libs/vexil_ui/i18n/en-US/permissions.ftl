# The permissions window.

perm-allowed = Allowed
perm-camera = Camera
perm-camera-desc = Show yourself in a picture-in-picture while you record
perm-check-again = Check Again
perm-get-started = Get Started
perm-input-desc = Record clicks and key presses for auto zoom. You can still record without this, but zoom won’t have those events.
perm-input-monitoring = Keyboard and mouse
perm-intro = Glimmet checks what it needs from your X server, PulseAudio and camera devices. Fix what is missing before you record, or check again later from Settings.
perm-mic-desc = Record your voice along with the screen
perm-microphone = Microphone
perm-not-detected = Access not detected. Try again.
perm-screen-audio-desc = Capture the screen and product audio in your demo
perm-screen-audio-title = Screen Recording and System Audio
perm-screen-required = Glimmet needs an X display to capture the screen
perm-x11-camera-check = Checked: a /dev/video* device can be opened. Connect a camera, or add your user to the “video” group.
perm-x11-hint = Linux desktops show no permission prompts. Each row says what Glimmet checked and how to fix it; choose Check Again after a change.
perm-x11-input-check = Checked: the X server offers XInput 2 for clicks and key presses. Without it you can still record, without those events.
perm-x11-mic-check = Checked: PulseAudio or PipeWire has an input source. Plug in a microphone or allow access in your sound settings.
perm-x11-not-found = Not found
perm-x11-screen-check = Checked: an X display answers. Start Glimmet inside your X11 desktop session (DISPLAY set).
