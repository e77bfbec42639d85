// The options of a sanitizer build, compiled into every program and test of it so that each
// reads them however it is started (a test may start the program with an environment of its
// own): the lists of findings that are not ours, and a stop at the first finding of the
// undefined-behaviour checker, which otherwise prints it and goes on, and the test passes.
#if defined(ORV_LEAK_SUPPRESSIONS)
extern "C" const char* __lsan_default_options() { return "suppressions=" ORV_LEAK_SUPPRESSIONS; }
#endif
#if defined(ORV_THREAD_SUPPRESSIONS)
extern "C" const char* __tsan_default_options() {
  return "suppressions=" ORV_THREAD_SUPPRESSIONS ":second_deadlock_stack=1";
}
#endif
#if defined(ORV_UNDEFINED_CHECKS)
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
#endif
