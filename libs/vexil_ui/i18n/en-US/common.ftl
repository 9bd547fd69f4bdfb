# Common texts: buttons, the updater, the camera window, first-run setup.
common-ok = OK
common-cancel = Cancel
common-edit = Edit
common-undo = Undo
common-redo = Redo
common-window = Window
common-permissions-settings = Privacy Settings
