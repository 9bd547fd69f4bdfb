# 应用菜单与状态栏菜单。
menu-about = 关于 Glimmet
menu-settings = 设置…
menu-check-updates = 检查更新…
menu-show-record-bar = 显示录制栏
menu-file = 文件
menu-quit = 退出
