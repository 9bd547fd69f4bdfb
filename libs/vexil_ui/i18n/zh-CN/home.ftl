# 主页下拉菜单与相对时间。

home-confirm-delete = 确认删除？
home-recents-empty = 这里还没有内容。录制的内容会显示在这里。
time-days-ago = { $count } 天前
time-hours-ago = { $count } 小时前
time-just-now = 刚刚
time-minutes-ago = { $count } 分钟前
time-yesterday = 昨天
