# 权限窗口。

perm-allowed = 已允许
perm-camera = 摄像头
perm-camera-desc = 录制时以画中画显示你自己
perm-camera-path = 系统设置 → 隐私与安全性 → 摄像头
perm-check-app = 在列表中勾选“{ $app_name }”
perm-get-started = 开始使用
perm-grant-hint = 点按“授予权限”后，在打开的列表中勾选“{ $app_name }”
perm-input-desc = 记录点击和按键以实现自动缩放。没有此权限也能录制，但缩放将无法利用这些事件。
perm-input-monitoring = 键盘和鼠标
perm-input-path = 系统设置 → 隐私与安全性 → 输入监控
perm-intro = Glimmet 需要以下权限才能工作。请在录制前授予键盘和鼠标权限，也可以稍后在设置中管理。
perm-mic-desc = 与屏幕一起录下你的声音
perm-mic-path = 系统设置 → 隐私与安全性 → 麦克风
perm-microphone = 麦克风
perm-not-detected = 未检测到权限，请重试。
perm-screen = 屏幕录制
perm-screen-audio-desc = 录制屏幕以及演示中的产品声音
perm-screen-audio-title = 屏幕录制与系统音频
perm-screen-path = 系统设置 → 隐私与安全性 → 屏幕录制
perm-screen-required = 需要屏幕录制权限
