# shot 文本。
