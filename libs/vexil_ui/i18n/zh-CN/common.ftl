# 通用文本：按钮、更新程序、首次设置。
#
# 术语表（所有资源统一使用以下译法）：
#   screenshot 截图        capture 截取（动词）/ 截图（名词）
#   recording 录制         record bar 录制栏       capture bar 截取栏
#   annotate 标注          pin 钉住                overlay 浮层
#   toast 提示             shortcut 快捷键         hotkey 快捷键
#   area 区域              window 窗口             display 显示器
#   full screen 全屏       clipboard 剪贴板        history 历史记录
#   preset 预设            background 背景         gradient 渐变
#   watermark 水印         mosaic 马赛克           blur 模糊
#   highlighter 荧光笔     spotlight 聚光灯        magnifier 放大镜
#   step marker 步骤编号   layer 图层              canvas 画布
#   crop 裁剪              export 导出             quick export 快速导出
#   OCR / recognize text 文字识别 / 识别文字        translate 翻译
#   microphone 麦克风      system audio 系统音频   camera 摄像头
#   permission 权限        Input Monitoring 输入监控  Accessibility 辅助功能
#   Screen Recording 屏幕录制                      System Settings 系统设置
#   Dock 程序坞            menu bar 菜单栏         update 更新
#   Glimmet、按键名（Esc、Shift、⌘ 等）与格式名（PNG、GIF 等）保持原文。

common-apply = 应用
common-area = 区域
common-auto-zoom = 自动缩放
common-cancel = 取消
common-cancel-recording = 取消录制
common-choose = 选择
common-click-ripple = 点击波纹
common-close = 关闭
common-compact = 紧凑
common-continue = 继续
common-copy = 复制
common-delete = 删除
common-discard = 丢弃
common-done = 完成
common-edit = 编辑
common-export = 导出
common-format = 格式
common-frame-rate = 帧率
common-fullscreen = 全屏
common-hide = 隐藏
common-hide-record-bar = 隐藏录制栏
common-instance-entry-set-aside = Glimmet 移开了挡路的条目，已保留在 { $path }
common-loading = 正在加载…
common-new-recording = 新建录制
common-off = 关闭
common-original = 原始尺寸
common-pause = 暂停
common-pause-resume = 暂停 / 继续
common-permissions-settings = 权限
common-play-pause = 播放 / 暂停
common-record = 录制
common-redo = 重做
common-resolution = 分辨率
common-restart = 重新开始
common-settings = 设置
common-shortcuts = 键盘快捷键
common-show-cursor = 显示光标
common-skip = 跳过
common-smooth-follow = 平滑跟随
common-speaker-notes = 演讲者备注
common-split-after = 删除播放头之后
common-split-at-playhead = 在播放头处分割
common-split-before = 删除播放头之前
common-start = 开始
common-stop = 停止
common-stop-recording = 停止录制
common-system = 跟随系统
common-system-audio = 系统音频
common-undo = 撤销
common-window = 窗口
common-with-labels = 带标签
list-separator = { "、" }
updater-available = 新版本 { $version }（{ $build }）可用
updater-cancel = 取消
updater-checking = 正在检查更新…
updater-current-version = 当前版本：{ $version }（{ $build }）
updater-download = 下载
updater-downloading = 正在下载… { $pct }%
updater-error-busy = 另一个 Glimmet 正在下载此更新。
updater-error-cancelled = 下载已取消。
updater-error-damaged = 下载的更新已损坏。请重试以重新下载。
updater-error-disk-full = 磁盘空间不足，无法完成更新。
updater-error-feed = 更新服务器返回的内容 Glimmet 无法读取。
updater-error-files = 无法写入或读取更新文件。
updater-error-network = Glimmet 无法连接更新服务器。请检查网络后重试。
updater-error-no-permission = Glimmet 无权写入其更新文件夹。
updater-error-not-installed = 这份 Glimmet 的安装方式不支持自行更新。
updater-error-package = 下载的更新不是完整的 Glimmet。
updater-error-signature = 此更新没有 Glimmet 开发者的签名，因此未被使用。
updater-failed = 更新失败
updater-installed = Glimmet 已更新到 { $version }
updater-installing = 正在安装…
updater-state-refused = 上次更新的记录未被使用。已保留在 { $path }
updater-switch-stuck = 一次更新无法完成。请将此文件移走，再重新启动 Glimmet：{ $path }
updater-later = 稍后
updater-mandatory = 必须安装此更新才能继续使用 Glimmet。
updater-not-set-up = 此版本未配置更新
updater-not-set-up-hint = 这份 Glimmet 构建时没有更新密钥，请从安装来源获取新版本。
updater-published = 发布于 { $date }
updater-ready = 版本 { $version } 已可安装
updater-ready-hint = Glimmet 将退出并重新启动以完成更新。
updater-reason-cannot-start = 无法启动它。
updater-reason-exited = 它在响应前退出了（状态 { $n }）。
updater-reason-interrupted = 新版本的检查在它响应前被中断。
updater-reason-other = 它没有正常启动。
updater-reason-signal = 它在响应前意外停止（信号 { $n }）。
updater-reason-silent = 它在 { $secs } 秒内没有响应。
updater-restarting = 正在将 Glimmet 更新到 { $version }…
updater-restarting-hint = Glimmet 马上就回来。
updater-retry = 重试
updater-rolled-back = 版本 { $version } 无法启动
updater-rolled-back-hint = Glimmet 已恢复到之前运行的版本，不会再次提供这个 { $version } 构建。
updater-title = 软件更新
updater-up-to-date = Glimmet 已是最新版本
updater-update-now = 立即更新
updater-verifying = 正在校验…
instance-no-answer = Glimmet 已在运行，但没有响应
instance-no-answer-hint = 它在 { $secs } 秒内没有接收这次启动。请稍候再试，或退出 Glimmet 后重新启动。
instance-no-answer-hint-pid = 它的进程 { $n } 在 { $secs } 秒内没有接收这次启动。请稍候再试，或结束该进程后重新启动 Glimmet。
instance-blocked = Glimmet 无法启动
instance-blocked-held = 另一个进程占用着 { $path }，且没有正在运行的 Glimmet 响应。请结束该进程后重新启动 Glimmet。
instance-blocked-in-the-way = { $path } 挡住了 Glimmet，且无法移开。请将它移走后重新启动 Glimmet。
