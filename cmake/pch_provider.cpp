// Compiles nothing of its own: its target precompiles the shared headers.
