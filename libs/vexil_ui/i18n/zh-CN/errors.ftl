# 展示给用户的错误信息。
error-logo-decode = 无法解码 logo.png
