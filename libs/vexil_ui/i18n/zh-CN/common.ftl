# 通用文本：按钮、更新程序、摄像头窗口、首次设置。
#
# 术语表（全部资源统一使用）：
#   screenshot = 截图        recording = 录制        capture = 截取
#   annotate = 标注          pin = 钉住              toast = 提示
#   overlay = 浮层           shortcut = 快捷键       settings = 设置
#   area = 区域              window = 窗口           display = 显示器
#   clipboard = 剪贴板       history = 历史记录      watermark = 水印
#   mosaic = 马赛克          blur = 模糊             highlighter = 荧光笔
#   spotlight = 聚光灯       magnifier = 放大镜      step = 步骤编号
#   background = 背景        preset = 预设           export = 导出
#   text recognition (OCR) = 文字识别               translate = 翻译
#   microphone = 麦克风      system audio = 系统音频  camera = 摄像头
#   permission = 权限        update = 更新           package = 项目包
common-ok = 好
common-cancel = 取消
common-edit = 编辑
common-undo = 撤销
common-redo = 重做
common-window = 窗口
common-permissions-settings = 隐私设置
