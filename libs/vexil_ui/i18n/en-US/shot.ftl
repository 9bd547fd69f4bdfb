# shot texts.
shot-copied = Copied to clipboard
shot-saved = Saved
shot-failed = Screenshot failed
shot-timed-countdown = Capturing in {$secs}s · Esc to cancel
