# shot 文本。
shot-copied = 已复制到剪贴板
shot-saved = 已保存
shot-failed = 截图失败
shot-timed-countdown = {$secs} 秒后截图 · 按 Esc 取消
