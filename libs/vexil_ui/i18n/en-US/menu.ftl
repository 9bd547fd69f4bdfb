# Application and status menus.
menu-about = About Glimmet
menu-settings = Settings…
menu-check-updates = Check for Updates…
menu-show-record-bar = Show Record Bar
menu-file = File
menu-quit = Quit
