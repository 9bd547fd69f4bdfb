# Application menu, status menu and About window.

about-back = Back
about-licences = Licences
about-licences-intro = Glimmet is built on these libraries. Each is used under the licence shown with it.
about-version = Version { $version } ({ $build })
about-website = Website
menu-about = About Glimmet
menu-check-updates = Check for Updates…
menu-file = File
menu-quit = Quit
menu-settings = Settings…
menu-show-record-bar = Show Record Bar
