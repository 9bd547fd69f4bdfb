# permissions texts.
