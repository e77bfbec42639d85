// Windows: to be written.
