# settings 文本。
