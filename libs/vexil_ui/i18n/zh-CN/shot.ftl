# shot 文本。
shot-menu-area = 截取区域
shot-menu-fullscreen = 截取全屏
shot-menu-window = 截取窗口
shot-menu-previous = 截取上次区域
shot-menu-scrolling = 滚动截图
shot-menu-ocr = 文字识别
shot-menu-history = 截图历史记录
shot-failed = 截图失败
shot-text-copied = 文字已复制到剪贴板
shot-ocr-empty = 未识别到文字
shot-pick-image = 打开
shot-copied = 已复制到剪贴板
shot-saved = 已保存
shot-timed-countdown = {$secs} 秒后截图 · 按 Esc 取消
shot-picker-color-copied = 已复制
shot-picker-color-hint = 按 C 复制
