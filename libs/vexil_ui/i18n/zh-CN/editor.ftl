# editor 文本。
