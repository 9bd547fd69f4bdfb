# shot texts.
