# Application menu, status menu and About window.

about-back = Back
about-licences = Licences
about-licences-intro = Glimmet is free software under the GNU General Public License, version 3 or later (GPL-3.0-or-later), as libimagequant and the GPL parts of FFmpeg ask. It is built on these libraries, each used under the licence shown with it.
about-version = Version { $version } ({ $build })
about-website = Website
menu-about = About Glimmet
menu-check-updates = Check for Updates…
menu-file = File
menu-quit = Quit
menu-restore-recently-closed = Restore Recently Closed
menu-settings = Settings…
menu-show-record-bar = Show Record Bar
quit-keeping-work = Keeping your unsaved work…
