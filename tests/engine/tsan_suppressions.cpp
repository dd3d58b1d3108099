// ThreadSanitizer reads this when the test runs instrumented. The system's cpp-httplib is a
// prebuilt, uninstrumented library: its function-local statics are initialised behind a guard
// that the sanitizer cannot see, which it reports as races between the test server's threads.
// Only stacks that pass through that library are muted; the engine's threads never do.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcpp-httplib.so\n";
}
