# The home dropdown and relative times.

home-confirm-delete = Delete?
home-recents-empty = Nothing here yet. Your recordings will appear here.
time-days-ago = { $count ->
    [one] { $count } day ago
   *[other] { $count } days ago
}
time-hours-ago = { $count ->
    [one] { $count } hour ago
   *[other] { $count } hours ago
}
time-just-now = Just now
time-minutes-ago = { $count ->
    [one] { $count } minute ago
   *[other] { $count } minutes ago
}
time-yesterday = Yesterday
