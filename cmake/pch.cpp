// The translation unit that the libraries' precompiled header is built with.
