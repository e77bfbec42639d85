// Points the leak checker of a sanitizer build at the list of leaks that are not ours, so
// that every program and test of the build reads it however it is started.
extern "C" const char* __lsan_default_options() { return "suppressions=" ORV_LEAK_SUPPRESSIONS; }
