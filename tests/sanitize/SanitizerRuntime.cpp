// Linked into every program of the sanitizer build (-DDL_SANITIZE=ON) only: what the leak check
// must know about the libraries the game loads, so that it judges our code alone.

// The OpenGL driver that SDL and Mesa load with dlopen keeps a few allocations in its own static
// data and is unloaded with dlclose when the window closes. The leak check, which runs at exit,
// then no longer sees the driver's data and reports those allocations from a module that is gone,
// whose frames it can neither name nor suppress. Modules stay loaded until exit instead.
extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}

// The message-bus client SDL opens in the window keeps its connection buffers for the life of the
// process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
