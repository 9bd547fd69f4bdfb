# editor texts.
