# permissions 文本。
