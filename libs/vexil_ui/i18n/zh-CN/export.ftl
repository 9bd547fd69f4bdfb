# export 文本。
