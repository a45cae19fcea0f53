-- Returns at once: the host then shuts down, and the test reads what the shutdown logged.
assert(Game and Game.started, "the scripts' Main has not run")
