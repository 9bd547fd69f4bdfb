# 应用菜单、状态栏菜单与“关于”窗口。

about-back = 返回
about-licences = 许可证
about-licences-intro = Glimmet 是自由软件，按 GNU 通用公共许可证第 3 版或更新版本（GPL-3.0-or-later）发布，这也是 libimagequant 和 FFmpeg 的 GPL 部分所要求的。它基于以下库构建，各库按其所列许可证使用。
about-version = 版本 { $version }（{ $build }）
about-website = 网站
menu-about = 关于 Glimmet
menu-check-updates = 检查更新…
menu-file = 文件
menu-quit = 退出
menu-restore-recently-closed = 恢复最近关闭的绘图
menu-settings = 设置…
menu-show-record-bar = 显示录制栏
quit-keeping-work = 正在保留未保存的内容…
