# 权限窗口。

perm-allowed = 已允许
perm-camera = 摄像头
perm-camera-desc = 录制时以画中画显示你自己
perm-check-again = 重新检查
perm-get-started = 开始使用
perm-input-desc = 记录点击和按键以实现自动缩放。没有此权限也能录制，但缩放将无法利用这些事件。
perm-input-monitoring = 键盘和鼠标
perm-intro = Glimmet 会检查它需要的 X 服务器、PulseAudio 和摄像头设备。请在录制前修复缺少的项，也可以稍后在设置中重新检查。
perm-mic-desc = 与屏幕一起录下你的声音
perm-microphone = 麦克风
perm-not-detected = 未检测到权限，请重试。
perm-screen-audio-desc = 录制屏幕以及演示中的产品声音
perm-screen-audio-title = 屏幕录制与系统音频
perm-screen-required = Glimmet 需要 X 显示服务才能截取屏幕
perm-x11-camera-check = 检查项：可以打开 /dev/video* 设备。请连接摄像头，或将当前用户加入“video”组。
perm-x11-hint = Linux 桌面不会弹出权限请求。每一项都写明 Glimmet 检查了什么以及如何解决；修改后请点按“重新检查”。
perm-x11-input-check = 检查项：X 服务器提供 XInput 2，可记录点击和按键。没有它也能录制，只是没有这些事件。
perm-x11-mic-check = 检查项：PulseAudio 或 PipeWire 有输入源。请接入麦克风，或在声音设置中允许访问。
perm-x11-not-found = 未检测到
perm-x11-screen-check = 检查项：X 显示服务有应答。请在 X11 桌面会话中启动 Glimmet（需设置 DISPLAY）。
