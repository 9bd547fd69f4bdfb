# 展示给用户的错误信息。

error-area-min = 选区至少需要 { $width }×{ $height }
error-bluetooth-mic = 默认麦克风是蓝牙设备，音量可能偏低。请使用有线麦克风或靠近一些说话。
error-camera-for-ios = 录制 iPhone 或 iPad 需要摄像头权限
error-disk-critical = 存储空间严重不足（约剩 { $free } · 约可录制 { $minutes } 分钟）。录制可能失败或中断。
error-disk-low = 存储空间不足（约剩 { $free } · 约可录制 { $minutes } 分钟）。请尽快结束或释放磁盘空间。
error-disk-not-enough = 可用空间不足，无法录制：约需 { $size }，剩余 { $free }。请释放磁盘空间或选择其他录制文件夹。
error-link-refused = 未打开一个 Glimmet 链接：Glimmet 无法识别它。
error-display-missing = 未截取任何内容：链接指定的显示器未连接。
error-logo-decode = 无法解码 logo.png
error-recording-disk-full = 磁盘已满，录制已停止。此前录制的内容均已保存。
error-recording-no-screen = 无法开始录制：X 服务器没有提供屏幕画面。请在你的 X11 桌面会话中运行 Glimmet，然后重试。
error-recording-no-system-audio = 无法捕获系统音频，因此本录制不含系统声音。其他轨道均已保存。
error-recording-start-failed = 无法开始录制：{ $error }
error-recording-write-failed = 无法写入录制内容（{ $error }），录制已停止。此前录制的内容均已保存。
error-recover-failed = 恢复失败：{ $error }
error-reveal-path-copied = 没有文件管理器打开该文件夹，已复制其路径：{ $path }
error-select-a-track = 请至少开启屏幕、麦克风、摄像头或系统音频中的一项
error-select-area = 请先选择要录制的区域
error-select-ios = 请先连接并选择 iPhone 或 iPad
error-select-target = 请先选择录制对象
error-select-window = 请先选择要录制的窗口
