# record texts.
