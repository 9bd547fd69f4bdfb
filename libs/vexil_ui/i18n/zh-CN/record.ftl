# record 文本。
