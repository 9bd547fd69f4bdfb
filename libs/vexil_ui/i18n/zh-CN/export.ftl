# 导出录制。

export-cancelled = 导出已取消
export-compression-social = 社交
export-compression-social-hint = 文件更小，在社交媒体上依然清晰
export-compression-studio = 工作室
export-compression-studio-hint = 最高画质，适合继续剪辑
export-compression-web = 网页
export-compression-web-hint = 兼顾大小与画质，适合网页和文档
export-compression-web-low = 低码率
export-compression-web-low-hint = 文件最小，便于快速分享
