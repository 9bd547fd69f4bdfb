# Common texts: buttons, the updater, the camera window, first-run setup.
common-ok = OK
common-cancel = Cancel
