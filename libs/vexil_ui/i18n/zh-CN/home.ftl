# 主页窗口与相对时间。
time-just-now = 刚刚
time-minutes-ago = { $n } 分钟前
